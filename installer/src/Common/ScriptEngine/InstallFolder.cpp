#include "InstallFolder.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <cwctype>
#include <optional>
#include <vector>

#include "DebugOutput.h"
#include "FolderRights.h"
#include "FolderSecurity.h"
#include "SystemFolders.h"
#include "WinHandles.h"

namespace klp {
namespace {

// "C:\a\b" gives "C:\", "C:\a", "C:\a\b"; a path not on a drive letter
// (a share, a device) gives nothing.
std::vector<std::wstring> PathFolders(const std::wstring& full) {
  if (full.size() < 3 || !std::iswalpha(full[0]) || full[1] != L':' || full[2] != L'\\') return {};
  std::vector<std::wstring> folders{full.substr(0, 3)};
  for (size_t slash = full.find(L'\\', 3); folders.back().size() < full.size(); slash = full.find(L'\\', slash + 1)) {
    folders.push_back(full.substr(0, slash == std::wstring::npos ? full.size() : slash));
    if (slash == std::wstring::npos) break;
  }
  return folders;
}

bool IsInside(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty()) return false;
  std::wstring prefix = CanonicalFolder(folder);
  if (prefix.back() != L'\\') prefix += L'\\';
  return path.size() > prefix.size() && _wcsnicmp(path.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool InProgramFiles(const std::wstring& path) {
  for (const std::wstring& folder :
       {ShellFolder(CSIDL_PROGRAM_FILES), ShellFolder(CSIDL_PROGRAM_FILESX86), NativeProgramFilesFolder()}) {
    if (IsInside(path, folder)) return true;
  }
  return false;
}

// The running account counts as an administrator while this process holds
// administrator rights: it is not another account. (Folders an elevated
// administrator makes are owned by the Administrators group on Windows; on
// Wine they are owned by the one account there is.)
std::vector<std::wstring> Administrators() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return {};
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) ||
      !elevation.TokenIsElevated) {
    return {};
  }
  alignas(TOKEN_USER) unsigned char user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
  wchar_t* text = nullptr;
  if (!GetTokenInformation(token.get(), TokenUser, user, sizeof user, &size) ||
      !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &text)) {
    return {};
  }
  UniqueLocalMemory owner(text);
  return {text};
}

// Opens the folder itself, never what a link there points at.
UniqueFileHandle OpenFolder(const std::wstring& path) {
  return UniqueFileHandle(CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The name is asked as well as the handle: a system that opens a link's
// target all the same (Wine does) still reports the link by its name. A
// drive's root is no link anyone could make (Wine reports the root of a
// mounted file system as one).
bool IsPlainFolder(HANDLE folder, const std::wstring& path, bool root) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(folder, &information)) return false;
  const DWORD named = GetFileAttributesW(path.c_str());
  if (named == INVALID_FILE_ATTRIBUTES || !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  return root || !((information.dwFileAttributes | named) & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::optional<FolderDescriptor> ReadRights(HANDLE folder, const std::vector<std::wstring>& administrators) {
  constexpr SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT, kParts, nullptr, nullptr, nullptr, nullptr, &descriptor) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  UniqueLocalMemory descriptorOwner(descriptor);
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, kParts, &text, nullptr)) {
    return std::nullopt;
  }
  UniqueLocalMemory textOwner(text);
  return ReadFolderDescriptor(text, administrators);
}

bool MakeFolder(const std::wstring& path) {
  if (!InProgramFiles(path)) return CreateInstallRightsFolder(path);
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  DebugLine(L"CreateDirectoryW %s failed!\r\n", path.c_str());
  KLP_REPORT_PLAIN();
  return false;
}

enum class Missing { kRefuse, kMake };

// Checks the folders from the drive's root to `full`, making missing ones
// when asked. `existed` tells whether the last one was there before.
bool CheckPath(const std::wstring& full, Missing missing, bool& existed) {
  const std::vector<std::wstring> folders = PathFolders(full);
  if (folders.empty()) {
    DebugLine(L"%s is not a folder on a drive: not an install folder\r\n", full.c_str());
    return false;
  }
  const std::vector<std::wstring> administrators = Administrators();
  std::optional<FolderDescriptor> parent;
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::wstring& path = folders[i];
    UniqueFileHandle folder = OpenFolder(path);
    existed = static_cast<bool>(folder);
    if (!folder) {
      const DWORD error = GetLastError();
      if (missing == Missing::kRefuse || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ||
          !MakeFolder(path)) {
        DebugLine(L"%s cannot be opened or made: %d\r\n", path.c_str(), error);
        return false;
      }
      folder = OpenFolder(path);
    }
    if (!folder || !IsPlainFolder(folder.get(), path, i == 0)) {
      DebugLine(L"%s is a link or a file: not on the way to an install folder\r\n", path.c_str());
      return false;
    }
    std::optional<FolderDescriptor> rights = ReadRights(folder.get(), administrators);
    const bool last = i + 1 == folders.size();
    if (!rights || !FixesPathFolder(*rights, parent ? &*parent : nullptr) || (last && !ProtectsInstallFolder(*rights))) {
      DebugLine(L"%s may be changed by other accounts: not an install folder\r\n", path.c_str());
      return false;
    }
    parent = std::move(rights);
  }
  return true;
}

}  // namespace

bool PrepareInstallFolder(const std::wstring& path) {
  const std::wstring full = CanonicalFolder(path);
  bool existed = false;
  if (!CheckPath(full, Missing::kMake, existed)) return false;
  if (existed) {
    if (InProgramFiles(full)) {
      InheritParentRights(full);
    } else {
      ApplyInstallRights(full);
    }
  }
  return true;
}

bool IsTrustedInstallFolder(const std::wstring& path) {
  bool existed = false;
  return CheckPath(CanonicalFolder(path), Missing::kRefuse, existed);
}

}  // namespace klp
