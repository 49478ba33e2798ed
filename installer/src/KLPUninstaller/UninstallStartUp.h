// What the uninstaller's start does in its own way (HostStart.h): the
// configuration and the uninstall script come from the uninstaller's own
// folder, and only when only administrators may change it; a second start
// brings the running wizard (or installer) forward; the three uninstall
// events run silently or from the uninstall wizard.
#pragma once

#include "HostStart.h"

namespace klp {

// The files that the install leaves beside the uninstaller.
constexpr wchar_t kUninstallConfigFile[] = L"Uninst.dar0";
constexpr wchar_t kUninstallScriptFile[] = L"Uninst.dar1";

extern const HostConfig kUninstallerHost;

}  // namespace klp
