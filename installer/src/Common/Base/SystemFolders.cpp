#include "SystemFolders.h"

#include <shlobj.h>

#include "DebugOutput.h"

namespace klp {
namespace {

std::wstring Folder(UINT (WINAPI* get)(LPWSTR, UINT)) {
  std::wstring folder(MAX_PATH, L'\0');
  UINT length = get(folder.data(), static_cast<UINT>(folder.size()));
  if (length >= folder.size()) {  // too small: the length asked for
    folder.resize(length);
    length = get(folder.data(), length);
  }
  folder.resize(length < folder.size() ? length : 0);
  return folder;
}

std::wstring ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = L"";
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) return L"";
  return folder;
}

bool OnSixtyFourBitWindows() {
#ifdef _WIN64
  return true;
#else
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

void Set(const wchar_t* name, const std::wstring& value) {
  if (!value.empty()) SetEnvironmentVariableW(name, value.c_str());
}

}  // namespace

std::wstring WindowsFolder() { return Folder(GetSystemWindowsDirectoryW); }

std::wstring SystemFolder() { return Folder(GetSystemDirectoryW); }

UniqueHandle StartProgram(const std::wstring& program, const std::wstring& arguments, WORD show) {
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    DebugLine(L"CreateProcessW %s failed!\r\n", program.c_str());
    KLP_REPORT_PLAIN();
    return UniqueHandle();
  }
  const UniqueHandle thread(process.hThread);  // only the process is waited on
  return UniqueHandle(process.hProcess);
}

void TrustSystemFolders() {
  const std::wstring windows = WindowsFolder();
  Set(L"windir", windows);
  Set(L"SystemRoot", windows);
  // A 32-bit process on 64-bit Windows sees the (x86) folder here, as the
  // system itself sets ProgramFiles for such a process.
  Set(L"ProgramFiles", ShellFolder(CSIDL_PROGRAM_FILES));
  if (OnSixtyFourBitWindows()) {
    Set(L"ProgramFiles(x86)", ShellFolder(CSIDL_PROGRAM_FILESX86));
  } else {
    SetEnvironmentVariableW(L"ProgramFiles(x86)", nullptr);  // 32-bit Windows has none
  }
  SetCurrentDirectoryW(SystemFolder().c_str());
}

}  // namespace klp
