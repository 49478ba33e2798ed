// Owners for the crypto APIs' handles: certificate stores and decoded
// messages (crypt32), hash algorithms and hashes (bcrypt). A header only:
// those libraries are linked (delay-loaded) by what uses these, not by
// everything that links the base.
#pragma once

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include "UniqueResource.h"

namespace klp {

// The two whose close takes flags, closed without any.
inline void CloseCertStore(HCERTSTORE h) { CertCloseStore(h, 0); }
inline void CloseAlgorithm(BCRYPT_ALG_HANDLE h) { BCryptCloseAlgorithmProvider(h, 0); }

using UniqueCertStore = UniqueResource<HCERTSTORE, NullHandleTraits<HCERTSTORE, CloseCertStore>>;
using UniqueCryptMsg = UniqueResource<HCRYPTMSG, NullHandleTraits<HCRYPTMSG, CryptMsgClose>>;
using UniqueAlgorithm = UniqueResource<BCRYPT_ALG_HANDLE, NullHandleTraits<BCRYPT_ALG_HANDLE, CloseAlgorithm>>;
using UniqueHash = UniqueResource<BCRYPT_HASH_HANDLE, NullHandleTraits<BCRYPT_HASH_HANDLE, BCryptDestroyHash>>;

}  // namespace klp
