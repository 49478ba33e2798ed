/*
 * Gives tests their paths, environment, waiting and small file operations on top of the Windows
 * API. Build and source folders come from environment variables read through Env, and time limits
 * are stretched by ScaledWait. TempDir and ScopedEnv undo their effect when they are destroyed.
 * Most helpers report failure as an empty or false result, so a test has to check what it depends
 * on.
 */
#include "TestPaths.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>

#include "WinHandles.h"

namespace klp::test {
namespace {

void RemoveTree(const std::wstring& path) {
  // The shell expects a list of paths ended by an extra zero: this one ends the path, and the
  // terminator of c_str() ends the list.
  std::wstring from = path + L'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationW(&op);
}

}  // namespace

std::wstring Env(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return L"";
  std::wstring value(size, L'\0');
  // The first call counts the terminator and the second does not: for "abc" they give 4 and 3, and
  // the resize drops the extra character.
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

ScopedEnv::ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  // A variable that is set but empty still reports size 1 for its terminator, so it is told apart
  // from one that is not set and is restored as empty.
  hadPrevious_ = size > 0;
  if (hadPrevious_) previous_ = Env(name);
  SetEnvironmentVariableW(name, value);
}

ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), hadPrevious_ ? previous_.c_str() : nullptr); }

unsigned long ScaledWait(unsigned long ms) {
  const unsigned long scale = wcstoul(Env(L"KLP_TEST_TIME_SCALE").c_str(), nullptr, 10);
  // An unset or unreadable scale parses as 0 and leaves the limit alone; a scale of 4 turns 200 ms
  // into 800 ms.
  return scale > 1 ? ms * scale : ms;
}

bool WaitUntil(const std::function<bool()>& done, unsigned long ms) {
  for (const ULONGLONG end = GetTickCount64() + ScaledWait(ms); GetTickCount64() < end; Sleep(50)) {
    if (done()) return true;
  }
  // A last question after the time is up, which also means done is asked at least once when ms is
  // 0.
  return done();
}

std::wstring ProgramFilesDir() { return ShellFolder(CSIDL_PROGRAM_FILES); }

std::wstring BuildDir() { return Env(L"KLP_TEST_BUILD"); }
std::wstring SourceDir() { return Env(L"KLP_TEST_SOURCE"); }
std::wstring FixturePath(const wchar_t* name) { return BuildDir() + L"\\tests\\fixtures\\" + name; }

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, temp);
  wchar_t name[MAX_PATH];
  // The process id separates programs running at once and the counter separates folders within
  // one. GetTempPathW already ends its result with a backslash.
  _snwprintf(name, MAX_PATH, L"%sklptest_%lu_%d", temp, GetCurrentProcessId(), ++counter);
  path_ = name;
  // Process ids are reused, so a folder left by an earlier run could have the same name; removing
  // it first makes the new one empty.
  RemoveTree(path_);
  CreateDirectoryW(path_.c_str(), nullptr);
}

TempDir::~TempDir() { RemoveTree(path_); }

// Replaces an existing file. The API call needs its leading :: because this function hides the
// global name inside the namespace.
void WriteFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string ReadFile(const std::wstring& path) {
  // Sharing for writing lets a test read a file that another program still holds open, such as a
  // log.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  // Keeps only what was really read, in case the file became shorter after its size was taken.
  bytes.resize(read);
  return bytes;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool LetEveryoneChange(const std::wstring& folder) {
  CreateDirectoryW(folder.c_str(), nullptr);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return false;
  }
  // rights points into the descriptor, so the owner must live until SetNamedSecurityInfoW has
  // returned.
  UniqueLocalMemory owner(descriptor);
  BOOL present = FALSE, defaulted = FALSE;
  PACL rights = nullptr;
  return GetSecurityDescriptorDacl(descriptor, &present, &rights, &defaulted) &&
         SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               rights, nullptr) == ERROR_SUCCESS;
}

std::wstring ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = L"";
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

std::string ProgramResource(const std::wstring& file, const wchar_t* type, const wchar_t* name) {
  // Mapped as data only: none of the file's code runs, and a program of another architecture can
  // be read as well.
  UniqueModule module(LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  HRSRC found = module ? FindResourceW(module.get(), name, type) : nullptr;
  if (!found) return {};
  const char* data = static_cast<const char*>(LockResource(LoadResource(module.get(), found)));
  // Copied with its explicit size, as a resource may contain zeros, and before the module that
  // holds the bytes is released.
  return std::string(data, SizeofResource(module.get(), found));
}

}  // namespace klp::test
