// The installer's run from the entry point to its exit code (always 0).
#pragma once

#include <windows.h>

namespace klp {

int RunInstaller(HINSTANCE instance, const wchar_t* commandLine);

}  // namespace klp
