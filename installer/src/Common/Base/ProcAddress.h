// Looking up an export with the type the caller will call it by.
#pragma once

#include <windows.h>

#include <type_traits>

namespace klp {

// The export `name` (or an ordinal from MAKEINTRESOURCEA) of `module` as a
// `Fn`, null when the module does not have it. GetProcAddress returns a
// FARPROC whatever the export's real signature; going through void* keeps
// the compiler from warning about the cast between function types, and
// lets `Fn` be void* itself for callers that bind the address later.
template <typename Fn>
Fn GetProc(HMODULE module, const char* name) {
  static_assert(std::is_pointer_v<Fn>, "GetProc returns a pointer type");
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace klp
