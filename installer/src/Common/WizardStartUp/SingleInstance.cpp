#include "SingleInstance.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cwchar>

#include "DebugOutput.h"

namespace klp {

std::wstring SingleInstanceMutexName(const std::wstring& configuredName, int appId) {
  const std::wstring base = configuredName.empty() ? L"Global\\{A043B702-166A-4FB8-9733-E2BC4713F36F}" : configuredName;
  wchar_t name[260] = L"";
  if (appId != 0) {
    _snwprintf(name, 259, L"%s%d", base.c_str(), appId);
  } else {
    _snwprintf(name, 259, L"%s", base.c_str());
  }
  return name;
}

namespace {

// The lock's rights: Administrators own it (only an elevated process may
// name them as owner) and, with SYSTEM, have full access, so any second
// instance sees it whichever account started it, and no other process may
// use it.
constexpr wchar_t kLockRights[] = L"O:BAD:(A;;GA;;;SY)(A;;GA;;;BA)";
constexpr wchar_t kLockRightsWithoutOwner[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)";

HANDLE CreateLock(const std::wstring& name, const wchar_t* rights, DWORD& error) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ConvertStringSecurityDescriptorToSecurityDescriptorW(rights, SDDL_REVISION_1, &descriptor, nullptr);
  UniqueLocalMemory descriptorOwner(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, TRUE};
  HANDLE handle = CreateMutexW(descriptor ? &attributes : nullptr, FALSE, name.c_str());
  error = GetLastError();
  return handle;
}

// An installer's lock is owned by Administrators, or by SYSTEM when a
// management tool runs the installer.
bool OwnedByAnAdministrator(HANDLE lock) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(lock, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  UniqueLocalMemory descriptorOwner(descriptor);
  return owner && (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid));
}

}  // namespace

bool AcquireSingleInstance(const std::wstring& name, UniqueHandle& mutex) {
  DWORD error = ERROR_SUCCESS;
  UniqueHandle lock(CreateLock(name, kLockRights, error));
  // A token that may not name Administrators as owner (not elevated).
  if (!lock && error == ERROR_INVALID_OWNER) lock.reset(CreateLock(name, kLockRightsWithoutOwner, error));
  if (lock && error == ERROR_ALREADY_EXISTS) {
    if (OwnedByAnAdministrator(lock.get())) return false;
    // Taken first by another account to keep installers from running: the
    // run goes on without the lock.
    DebugLine(L"The lock %s belongs to another account; running without it\r\n", name.c_str());
    return true;
  }
  mutex = std::move(lock);
  return true;
}

void ActivateRunningInstaller() {
  // The wizard, or the window that waits for the offer before it.
  if (!ActivateWindowOfClass(L"CDlgInstall")) ActivateWindowOfClass(kOfferWaitClass);
}

bool ActivateWindowOfClass(const wchar_t* windowClass) {
  HWND window = FindWindowW(windowClass, nullptr);
  if (window) SwitchToThisWindow(window, TRUE);
  return window != nullptr;
}

}  // namespace klp
