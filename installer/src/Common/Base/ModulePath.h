// Where a loaded module's file lies, the program's own included.
#pragma once

#include <windows.h>

#include <string>

namespace klp {

// The full path of `module`'s file (null: the program's own), however long:
// a program may run from a folder deeper than MAX_PATH. Empty when the
// system cannot tell.
std::wstring ModuleFilePath(HMODULE module);

}  // namespace klp
