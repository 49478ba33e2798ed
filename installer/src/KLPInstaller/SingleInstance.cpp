#include "SingleInstance.h"

#include <windows.h>
#include <sddl.h>

#include <cwchar>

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

bool AcquireSingleInstance(const std::wstring& name, UniqueHandle& mutex) {
  // Every installer runs elevated, so full access for Administrators and
  // SYSTEM lets any second instance see the lock, whichever account started
  // it, without handing the object to every process on the machine.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;GA;;;SY)(A;;GA;;;BA)", SDDL_REVISION_1,
                                                       &descriptor, nullptr);
  UniqueLocalMemory descriptorOwner(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, TRUE};
  HANDLE handle = CreateMutexW(descriptor ? &attributes : nullptr, FALSE, name.c_str());
  if (handle && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(handle);
    return false;
  }
  mutex.reset(handle);
  return true;
}

void ActivateRunningInstaller() { ActivateWindowOfClass(L"CDlgInstall"); }

bool ActivateWindowOfClass(const wchar_t* windowClass) {
  HWND window = FindWindowW(windowClass, nullptr);
  if (window) SwitchToThisWindow(window, TRUE);
  return window != nullptr;
}

}  // namespace klp
