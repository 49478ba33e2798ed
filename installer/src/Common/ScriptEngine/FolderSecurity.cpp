/*
 * Creates folders whose access list is set by the creating call itself, and replaces the access
 * list of folders that already exist. Making and repairing an install folder start from the same
 * SDDL text, so both end with the same entries. PrivateTempFolder builds on the private kind: it
 * holds the path of one uniquely named folder, an empty path meaning it owns nothing, and deletes
 * that folder on destruction or when another is moved in.
 */
#include "FolderSecurity.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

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
  // The conversion allocates the descriptor, and this frees it on every return. It must outlive
  // CreateDirectoryW, as the attributes only point to it.
  UniqueLocalMemory owner(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  if (!CreateDirectoryW(path.c_str(), &attributes)) {
    DebugLine(L"CreateDirectoryW %s failed!\r\n", path.c_str());
    KLP_REPORT_PLAIN();
    return false;
  }
  return true;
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
    // The 0 makes the system create the file. A failure here ends the loop; only a failed folder
    // creation leads to another attempt.
    if (!GetTempFileNameW(parent.c_str(), prefix, 0, name)) break;
    DeleteFileW(name);
    if (CreatePrivateFolder(name)) return name;
  }
  DebugLine(L"No folder of our own in %s\r\n", parent.c_str());
  return L"";
}

bool CreateInstallRightsFolder(const std::wstring& path) { return CreateWithRights(path, kInstallRights); }

void ApplyInstallRights(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kInstallRights, SDDL_REVISION_1, &descriptor, nullptr)) {
    return;
  }
  UniqueLocalMemory owner(descriptor);
  BOOL present = FALSE, defaulted = FALSE;
  PACL rights = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &rights, &defaulted)) return;
  // `rights` points into the descriptor, so `owner` must still hold it here. The protected flag
  // stops the parent's entries from being merged in.
  const DWORD error = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, rights, nullptr);
  if (error != ERROR_SUCCESS) DebugLine(L"SetNamedSecurityInfoW %s failed: %d\r\n", path.c_str(), error);
}

void InheritParentRights(const std::wstring& path) {
  // A list without entries needs only the header's size. Left alone it would grant nobody access;
  // the unprotected flag below lets the parent's inheritable entries fill it.
  ACL empty;
  if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return;
  const DWORD error = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, &empty, nullptr);
  if (error != ERROR_SUCCESS) DebugLine(L"SetNamedSecurityInfoW %s failed: %d\r\n", path.c_str(), error);
}

PrivateTempFolder PrivateTempFolder::Create(const wchar_t* prefix) {
  return PrivateTempFolder(CreateUniquePrivateFolder(WindowsFolder() + L"\\Temp", prefix));
}

PrivateTempFolder& PrivateTempFolder::operator=(PrivateTempFolder&& other) noexcept {
  // Without this check, assigning an object to itself would delete the folder it still owns.
  if (this != &other) {
    Remove();
    path_ = std::exchange(other.path_, std::wstring());
  }
  return *this;
}

PrivateTempFolder::~PrivateTempFolder() { Remove(); }

void PrivateTempFolder::Remove() {
  // A moved-from object has an empty path and so deletes nothing.
  if (!path_.empty()) KLPScriptEngine::DeleteDirectories(path_);
  path_.clear();
}

}  // namespace klp
