#include "FolderSecurity.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

#include "DebugOutput.h"
#include "KLPScriptEngine.h"
#include "SystemFolders.h"
#include "WinHandles.h"

namespace klp {
namespace {

// Folder rights as SDDL, protected from the parent's: OICI passes each entry
// on to everything created inside. 0x1200a9 is read and run.
constexpr wchar_t kPrivateRights[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr wchar_t kInstallRights[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;S-1-15-2-1)";

bool CreateWithRights(const std::wstring& path, const wchar_t* rights) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(rights, SDDL_REVISION_1, &descriptor, nullptr)) {
    KLP_REPORT_FAILURE(L"ConvertStringSecurityDescriptorToSecurityDescriptorW failed!");
    return false;
  }
  UniqueLocalMemory owner(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  if (!CreateDirectoryW(path.c_str(), &attributes)) {
    DebugLine(L"CreateDirectoryW %s failed!\r\n", path.c_str());
    KLP_REPORT_PLAIN();
    return false;
  }
  return true;
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

std::wstring ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = L"";
  return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder)) ? folder : L"";
}

// The 64-bit program-files folder as the system records it; a 32-bit
// process is not told it any other way.
std::wstring NativeProgramFiles() {
  UniqueRegKey key;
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

bool IsInside(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty()) return false;
  std::wstring prefix = FullPath(folder);
  if (prefix.back() != L'\\') prefix += L'\\';
  return path.size() > prefix.size() && _wcsnicmp(path.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool InProgramFiles(const std::wstring& path) {
  for (const std::wstring& folder :
       {ShellFolder(CSIDL_PROGRAM_FILES), ShellFolder(CSIDL_PROGRAM_FILESX86), NativeProgramFiles()}) {
    if (IsInside(path, folder)) return true;
  }
  return false;
}

}  // namespace

bool IsReparsePoint(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool CreatePrivateFolder(const std::wstring& path) { return CreateWithRights(path, kPrivateRights); }

std::wstring CreateUniquePrivateFolder(const std::wstring& parent, const wchar_t* prefix) {
  // The system picks a free name by making a file of it; the folder takes
  // its place, and a name someone else took meanwhile is passed over.
  for (int attempt = 0; attempt < 16; ++attempt) {
    wchar_t name[MAX_PATH] = L"";
    if (!GetTempFileNameW(parent.c_str(), prefix, 0, name)) break;
    DeleteFileW(name);
    if (CreatePrivateFolder(name)) return name;
  }
  DebugLine(L"No folder of our own in %s\r\n", parent.c_str());
  return L"";
}

bool CreateInstallRightsFolder(const std::wstring& path) { return CreateWithRights(path, kInstallRights); }

void InheritParentRights(const std::wstring& path) {
  ACL empty;
  if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return;
  const DWORD error = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, &empty, nullptr);
  if (error != ERROR_SUCCESS) DebugLine(L"SetNamedSecurityInfoW %s failed: %d\r\n", path.c_str(), error);
}

bool PrepareInstallFolder(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    DebugLine(L"%s is a link or a file: not an install folder\r\n", full.c_str());
    return false;
  }
  std::wstring parent = full;
  PathRemoveFileSpecW(parent.data());
  parent.resize(wcslen(parent.c_str()));
  if (!parent.empty() && !PathIsDirectoryW(parent.c_str())) {
    const int made = SHCreateDirectoryExW(nullptr, parent.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) {
      DebugLine(L"SHCreateDirectoryExW %s failed: %d\r\n", parent.c_str(), made);
      return false;
    }
  }
  if (InProgramFiles(full)) {
    if (CreateDirectoryW(full.c_str(), nullptr)) return true;
    DebugLine(L"CreateDirectoryW %s failed!\r\n", full.c_str());
    KLP_REPORT_PLAIN();
    return false;
  }
  return CreateWithRights(full, kInstallRights);
}

PrivateTempFolder PrivateTempFolder::Create(const wchar_t* prefix) {
  return PrivateTempFolder(CreateUniquePrivateFolder(WindowsFolder() + L"\\Temp", prefix));
}

PrivateTempFolder& PrivateTempFolder::operator=(PrivateTempFolder&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::exchange(other.path_, std::wstring());
  }
  return *this;
}

PrivateTempFolder::~PrivateTempFolder() { Remove(); }

void PrivateTempFolder::Remove() {
  if (!path_.empty()) KLPScriptEngine::DeleteDirectories(path_);
  path_.clear();
}

}  // namespace klp
