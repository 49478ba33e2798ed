#include "NativeCall.h"

#include <windows.h>

#include <algorithm>

#include "NativeCallI386.h"

namespace klp {

#if defined(__i386__)

// klp_call_words restores ESP whatever the export popped, so both
// conventions need the same call and the flag asks for nothing more.
NativeCallResult CallExport(void* fn, const uintptr_t* words, size_t count, bool /*callerCleans*/) {
  const uint32_t value = klp_call_words(fn, words, count);
  const DWORD lastError = GetLastError();
  return {value, lastError};
}

#elif defined(__x86_64__)

namespace {

// The Windows x64 convention passes the first four words in RCX, RDX, R8, R9
// and the rest in the caller's frame above 32 bytes of shadow space; the
// caller owns that frame. Calling every export with the full set of
// parameters is therefore harmless: an export reads the ones it declares and
// never sees the rest.
using Export = uintptr_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                             uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                             uintptr_t, uintptr_t);
static_assert(kMaxCallWords == 16, "the Export signature takes 16 words");

}  // namespace

NativeCallResult CallExport(void* fn, const uintptr_t* words, size_t count, bool /*callerCleans*/) {
  uintptr_t w[kMaxCallWords] = {};
  std::copy_n(words, std::min(count, static_cast<size_t>(kMaxCallWords)), w);
  const auto call = reinterpret_cast<Export>(fn);
  const uintptr_t value = call(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12],
                               w[13], w[14], w[15]);
  const DWORD lastError = GetLastError();
  return {value, lastError};
}

#else
#error "native calls are implemented for i686 and x86_64 only"
#endif

}  // namespace klp
