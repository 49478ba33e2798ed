/*
 * Asks the system for its own folders and puts the answers to two uses. IsSharedSystemFolder
 * compares a canonical path with them to tell whether it is, or lies above, a shared folder.
 * TrustSystemFolders writes them into this process's environment and moves the current folder,
 * which programs started later without their own environment or folder inherit, as StartProgram's
 * do.
 */
#include "SystemFolders.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

#include "PathText.h"
#include "WinHandles.h"

namespace klp {
namespace {

// On success `get` returns the length without the terminating null, but with a short buffer the
// size needed including it. "C:\Windows" gives 10, below 260, and is cut to 10 characters; a
// failure gives 0 and so an empty string.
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

bool OnSixtyFourBitWindows() {
#ifdef _WIN64
  return true;
#else
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

// Whether `folder` is `shared` or lies above it; both in CanonicalFolder's form.
bool IsOrHolds(const std::wstring& folder, const std::wstring& shared) {
  // An empty `shared` is a folder the system does not have, so it matches nothing.
  if (shared.empty() || folder.size() > shared.size()) return false;
  const int length = static_cast<int>(folder.size());
  if (CompareStringOrdinal(folder.c_str(), length, shared.c_str(), length, TRUE) != CSTR_EQUAL) return false;
  // The match must end at a separator: "C:\Prog" is a prefix of "C:\Program Files", but the next
  // character is "r". A drive root already ends in its backslash. `folder` must not be empty here,
  // which IsSharedSystemFolder sees to.
  return shared.size() == folder.size() || folder.back() == L'\\' || shared[folder.size()] == L'\\';
}

void Set(const wchar_t* name, const std::wstring& value) {
  if (!value.empty()) SetEnvironmentVariableW(name, value.c_str());
}

}  // namespace

std::wstring ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = L"";
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) return L"";
  return folder;
}

std::wstring WindowsFolder() { return Folder(GetSystemWindowsDirectoryW); }

std::wstring SystemFolder() { return Folder(GetSystemDirectoryW); }

std::wstring NativeProgramFilesFolder() {
  UniqueRegKey key;
  // KEY_WOW64_64KEY opens the 64-bit view, from which a 32-bit process would otherwise be
  // redirected.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.receive()) != ERROR_SUCCESS) {
    return L"";
  }
  wchar_t folder[MAX_PATH] = L"";
  DWORD size = sizeof folder;
  if (RegGetValueW(key.get(), nullptr, L"ProgramW6432Dir", RRF_RT_REG_SZ, nullptr, folder, &size) != ERROR_SUCCESS) {
    return L"";
  }
  return folder;
}

std::wstring CanonicalFolder(const std::wstring& path) {
  if (path.empty()) return L"";
  // With no buffer the call returns the size including the null; the second call returns the
  // length without it, so the resize drops the null.
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return L"";
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
  // A short name (PROGRA~1) names the same folder as its long one.
  const DWORD longSize = GetLongPathNameW(full.c_str(), nullptr, 0);
  // Zero means the long name could not be had, for instance because the path does not exist; the
  // full form is then kept.
  if (longSize != 0) {
    std::wstring longPath(longSize, L'\0');
    longPath.resize(GetLongPathNameW(full.c_str(), longPath.data(), longSize));
    if (!longPath.empty()) full = longPath;
  }
  return WithoutTrailingSeparator(full);
}

bool IsSharedSystemFolder(const std::wstring& folder) {
  if (folder.empty() || PathIsRootW(folder.c_str())) return true;
  std::vector<std::wstring> shared = {WindowsFolder(), SystemFolder(), NativeProgramFilesFolder()};
  for (int csidl : {CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
                    CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_PROFILE, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA,
                    CSIDL_COMMON_APPDATA, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS}) {
    shared.push_back(ShellFolder(csidl));
  }
  for (const std::wstring& one : shared) {
    // "C:\Program Files" and "C:\" match, while "C:\Program Files\App" lies below a shared folder
    // and does not.
    if (IsOrHolds(folder, CanonicalFolder(one))) return true;
  }
  return false;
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
