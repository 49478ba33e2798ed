#include "KLPProcessToolHelp.h"

#include <psapi.h>

#include <cwchar>
#include <vector>

#include "DebugOutput.h"
#include "WinHandles.h"

namespace klp {
namespace {

// "\Device\HarddiskVolume3\dir\file.exe": the device name is the text before
// the third backslash.
size_t DeviceNameLength(const std::wstring& path) {
  size_t position = std::wstring::npos;
  for (int count = 0; count < 3; ++count) {
    position = path.find(L'\\', position + 1);  // npos + 1 starts at 0
    if (position == std::wstring::npos) return path.size();
  }
  return position;
}

BOOL CALLBACK AskToClose(HWND window, LPARAM processId) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(processId)) {
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

}  // namespace

bool ForEachProcess(const std::function<void(const PROCESSENTRY32W&)>& visit) {
  UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!Process32FirstW(snapshot.get(), &entry)) return false;
  do {
    if (entry.th32ProcessID != 0) visit(entry);
  } while (Process32NextW(snapshot.get(), &entry));
  return true;
}

bool HasExecutableName(const PROCESSENTRY32W& entry, const std::wstring& name) {
  return lstrcmpiW(entry.szExeFile, name.c_str()) == 0;
}

std::optional<DWORD> FirstProcessIdByName(const std::wstring& name) {
  std::optional<DWORD> found;
  ForEachProcess([&](const PROCESSENTRY32W& entry) {
    if (!found && HasExecutableName(entry, name)) found = entry.th32ProcessID;
  });
  return found;
}

bool DriveMap::Ready() {
  if (!built_) Build();
  return ready_;
}

std::wstring DriveMap::DriveOf(const std::wstring& device) {
  if (!built_) Build();
  const auto it = drives_.find(device);
  return it == drives_.end() ? std::wstring() : it->second;
}

void DriveMap::Build() {
  built_ = true;
  const DWORD size = GetLogicalDriveStringsW(0, nullptr);
  std::vector<wchar_t> list(size + 1, L'\0');
  if (size == 0 || GetLogicalDriveStringsW(size, list.data()) == 0) {
    KLP_REPORT_FAILURE(L"GetLogicalDriveStrings failed");
    return;
  }
  ready_ = true;
  for (const wchar_t* root = list.data(); *root; root += wcslen(root) + 1) {
    const std::wstring drive(root, wcsnlen(root, 2));
    wchar_t device[MAX_PATH] = L"";
    if (QueryDosDeviceW(drive.c_str(), device, MAX_PATH)) drives_[device] = drive;
  }
}

std::optional<std::wstring> GetImagePath(DWORD processId, DriveMap& drives) {
  wchar_t image[MAX_PATH] = L"";
  {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process || !GetProcessImageFileNameW(process.get(), image, MAX_PATH)) return std::nullopt;
  }
  if (!drives.Ready()) return std::nullopt;
  const std::wstring path = image;
  const size_t device = DeviceNameLength(path);
  return drives.DriveOf(path.substr(0, device)) + path.substr(device);
}

std::optional<std::wstring> GetImagePath(DWORD processId) {
  DriveMap drives;
  return GetImagePath(processId, drives);
}

bool TerminateProcessById(DWORD processId, DWORD graceMs, DWORD waitMs) {
  if (processId == 0) return true;
  EnumWindows(AskToClose, static_cast<LPARAM>(processId));
  EnablePrivilege(SE_DEBUG_NAME, true);
  UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId));
  if (!process) {
    // A process that ended between the list and here counts as ended.
    if (GetLastError() == ERROR_INVALID_PARAMETER) return true;
    KLP_REPORT_FAILURE(L"OpenProcess failed!");
    return false;
  }
  if (WaitForSingleObject(process.get(), graceMs) == WAIT_TIMEOUT) {
    TerminateProcess(process.get(), 0);
  }
  return WaitForSingleObject(process.get(), waitMs) == WAIT_OBJECT_0;
}

bool EnablePrivilege(const wchar_t* name, bool enable) {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.receive())) {
    KLP_REPORT_FAILURE(L"OpenProcessToken failed!");
    return false;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  if (!LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) {
    KLP_REPORT_FAILURE(L"LookupPrivilegeValue failed!");
    return false;
  }
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr)) {
    KLP_REPORT_FAILURE(L"AdjustTokenPrivileges failed!");
    return false;
  }
  return true;
}

}  // namespace klp
