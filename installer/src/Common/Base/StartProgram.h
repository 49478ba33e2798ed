// Starting a program the host itself runs (explorer.exe, regsvr32.exe) by
// its full path: the installer runs elevated from a folder its user
// controls, so nothing may be searched for by name.
#pragma once

#include <windows.h>

#include <string>

#include "WinHandles.h"

namespace klp {

// Starts `program`, a full path, with `arguments` as the rest of its command
// line. The application name is passed, so nothing is searched for. The
// process handle, or none when it could not start (the error traced).
UniqueHandle StartProgram(const std::wstring& program, const std::wstring& arguments, WORD show);

}  // namespace klp
