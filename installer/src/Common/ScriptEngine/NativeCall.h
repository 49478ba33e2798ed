// The one platform-specific step of the native call bridge: calling an
// export with a list of machine words as its arguments.
#pragma once

#include <cstddef>
#include <cstdint>

namespace klp {

struct NativeCallResult {
  uintptr_t value;     // the return register (EAX on i686, RAX on x86_64)
  uint32_t lastError;  // GetLastError() taken right after the export returned
};

// The most words one call passes. The i686 call pushes any number; the bound
// is only there to keep the word list on the native stack. The x86_64 call
// goes through a fixed signature of that many parameters.
#if defined(__x86_64__)
inline constexpr int kMaxCallWords = 16;
#else
inline constexpr int kMaxCallWords = 64;
#endif

// Calls `fn` with words[0] as its first argument. On i686 the words go on the
// stack; `callerCleans` names the export's convention (cdecl when true,
// stdcall otherwise), and both are safe because the stack pointer is
// restored after the call whatever the export popped. On x86_64 there is one
// convention and the flag has no effect.
NativeCallResult CallExport(void* fn, const uintptr_t* words, size_t count, bool callerCleans);

}  // namespace klp
