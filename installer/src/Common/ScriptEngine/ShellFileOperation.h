// A shell file operation (copy, move, delete) on one source path and at most
// one destination path, without an owner window or progress title.
#pragma once

#include <string>

namespace klp {

// Returns the shell's result: 0 on success, else its error code.
int ShellFileOperation(unsigned operation, const std::wstring& from, const std::wstring& to,
                       unsigned short flags);

}  // namespace klp
