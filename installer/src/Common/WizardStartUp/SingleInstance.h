// The machine-wide single-instance lock of one product.
#pragma once

#include <string>

#include "WinHandles.h"

namespace klp {

// The class of the installer's window that waits for the offer before the
// wizard, for a second start to bring it forward.
inline constexpr wchar_t kOfferWaitClass[] = L"CDlgInstallWait";

// "Global\{A043B702-...}" or the configured name, followed by the application
// id unless that is 0.
std::wstring SingleInstanceMutexName(const std::wstring& configuredName, int appId);

// Creates the named mutex. Returns false when another installer already holds
// it; `mutex` then stays empty. A mutex that cannot be created at all, or
// that another account (neither Administrators nor SYSTEM) created first to
// keep installers from running, lets the run go on without protection.
bool AcquireSingleInstance(const std::wstring& name, UniqueHandle& mutex);

// Brings the running installer's wizard to the front, if it has one.
void ActivateRunningInstaller();
// Brings the top-level window of that class to the front; false when there
// is none.
bool ActivateWindowOfClass(const wchar_t* windowClass);

}  // namespace klp
