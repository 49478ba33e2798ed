// The certificate authorities that the installer's HTTPS requests trust, as
// one PEM text for libcurl. The TLS library we link has no access to the
// Windows certificate store, so the store's roots are exported to it here.
#pragma once

#include <string>

namespace klp {

// The roots of the Windows "ROOT" store that may vouch for servers, followed
// by the certificates of `extraCaFile` (PEM, or one DER certificate) when it
// is not empty. A file that cannot be read adds nothing.
std::string TrustedRootsPem(const std::wstring& extraCaFile);

}  // namespace klp
