/*
 * Takes a process from a snapshot entry to an open handle and from there to its end.
 * ForEachProcess feeds both the name lookup and OpenMatchingProcesses, which hands open handles to
 * its caller. EndProcess works on such a handle, and TerminateProcessById opens one itself before
 * calling it. Both functions that open processes in order to end them enable the debug privilege
 * first, because OpenProcess is otherwise refused for many processes of other accounts.
 */
#include "KLPProcessToolHelp.h"

#include "DebugOutput.h"
#include "WinHandles.h"

namespace klp {
namespace {

// The messages are posted, not sent, so a window that no longer responds cannot block the
// installer here. Returning TRUE keeps the enumeration going, because one process may own several
// top-level windows.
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
  // Process32FirstW fails unless dwSize is set before the call.
  entry.dwSize = sizeof entry;
  if (!Process32FirstW(snapshot.get(), &entry)) return false;
  do {
    if (entry.th32ProcessID != 0) visit(entry);
  } while (Process32NextW(snapshot.get(), &entry));
  return true;
}

bool HasExecutableName(const PROCESSENTRY32W& entry, const std::wstring& name) {
  // szExeFile holds a file name without its folder, so `name` must be given the same way,
  // extension included.
  return lstrcmpiW(entry.szExeFile, name.c_str()) == 0;
}

std::optional<DWORD> FirstProcessIdByName(const std::wstring& name) {
  std::optional<DWORD> found;
  ForEachProcess([&](const PROCESSENTRY32W& entry) {
    // The walk has no early stop, so the test of `found` is what keeps the first match when later
    // entries have the same name.
    if (!found && HasExecutableName(entry, name)) found = entry.th32ProcessID;
  });
  return found;
}

UniqueHandle OpenProcessToEnd(DWORD processId) {
  return UniqueHandle(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
}

// The buffer grows fourfold from 260 characters to 1040, 4160, 16640 and at last 66560, where a
// further failure gives nothing. An error other than a short buffer ends the loop at once.
std::optional<std::wstring> ImagePathOf(HANDLE process) {
  std::wstring image(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(image.size());
    if (QueryFullProcessImageNameW(process, 0, image.data(), &size)) {
      image.resize(size);
      return image;
    }
    // Paths past MAX_PATH: a larger buffer, up to the longest path there is.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || image.size() >= 32768) return std::nullopt;
    image.resize(image.size() * 4);
  }
}

std::optional<std::wstring> GetImagePath(DWORD processId) {
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return std::nullopt;
  return ImagePathOf(process.get());
}

std::optional<std::vector<OpenedProcess>> OpenMatchingProcesses(
    const std::function<bool(const PROCESSENTRY32W&)>& listed, const std::function<bool(const std::wstring&)>& matches) {
  EnablePrivilege(SE_DEBUG_NAME, true);
  std::vector<OpenedProcess> found;
  const bool read = ForEachProcess([&](const PROCESSENTRY32W& entry) {
    if (entry.th32ProcessID == GetCurrentProcessId() || !listed(entry)) return;  // never the installer itself
    UniqueHandle process = OpenProcessToEnd(entry.th32ProcessID);
    if (!process) return;  // gone since the list was taken, or not ours to end
    auto image = ImagePathOf(process.get());
    if (image && matches(*image)) found.push_back({entry.th32ProcessID, std::move(*image), std::move(process)});
  });
  if (!read) return std::nullopt;
  return found;
}

bool EndProcess(HANDLE process, DWORD graceMs, DWORD waitMs) {
  // The id names this process for as long as the handle is open.
  EnumWindows(AskToClose, static_cast<LPARAM>(GetProcessId(process)));
  // Only a timeout leads to termination, so a process that closed itself within graceMs keeps its
  // own exit code.
  if (WaitForSingleObject(process, graceMs) == WAIT_TIMEOUT) TerminateProcess(process, 0);
  // TerminateProcess only starts the ending, so this wait is what confirms it; for a process
  // already gone it returns at once.
  return WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0;
}

bool TerminateProcessById(DWORD processId, DWORD graceMs, DWORD waitMs) {
  if (processId == 0) return true;
  EnablePrivilege(SE_DEBUG_NAME, true);
  const UniqueHandle process = OpenProcessToEnd(processId);
  if (!process) {
    // A process that ended between the list and here counts as ended.
    if (GetLastError() == ERROR_INVALID_PARAMETER) return true;
    KLP_REPORT_FAILURE(L"OpenProcess failed!");
    return false;
  }
  return EndProcess(process.get(), graceMs, waitMs);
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
  // This call also succeeds when the token lacks the privilege and then only sets the last error
  // to ERROR_NOT_ALL_ASSIGNED, which is not examined here.
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr)) {
    KLP_REPORT_FAILURE(L"AdjustTokenPrivileges failed!");
    return false;
  }
  return true;
}

}  // namespace klp
