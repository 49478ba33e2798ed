// The uninstaller's run from the entry point to its exit code (always 0):
// the configuration and the uninstall script from the uninstaller's own
// folder (when only administrators may change it), the same lock as the installer's, then the three uninstall events,
// silently or from the uninstall wizard.
#pragma once

#include <windows.h>

#include <string>

namespace klp {

// The files that the install leaves beside the uninstaller.
constexpr wchar_t kUninstallConfigFile[] = L"Uninst.dar0";
constexpr wchar_t kUninstallScriptFile[] = L"Uninst.dar1";

int RunUninstaller(HINSTANCE instance);

}  // namespace klp
