/*
 * Copies a folder's content in two steps that share one object. Prepare walks the destination from
 * its root down, making what is missing and holding each folder; CopyTree then goes through the
 * source depth first and makes and holds each subfolder before filling it. The open handles and
 * the list of made folders gather in the object, whose destructor passes on the parents' rights,
 * after a failed copy as well.
 */
#include "UserPlaceCopy.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

#include "DebugOutput.h"
#include "FolderSecurity.h"
#include "PathText.h"
#include "SystemFolders.h"
#include "WinHandles.h"

namespace klp {
namespace {

class UserPlaceCopy {
 public:
  // The destination's folders, each held; those missing are made.
  bool Prepare(const std::wstring& destination) {
    const wchar_t* rest = PathSkipRootW(destination.c_str());
    if (!rest) {
      DebugLine(L"CopyIntoUserPlace: %s is not a full path\r\n", destination.c_str());
      return false;
    }
    // For C:\Data\Kit this is C:\, and the loop then visits C:\Data and C:\Data\Kit.
    std::wstring path(destination.c_str(), rest);
    if (!Hold(path)) return false;
    for (const wchar_t* name = rest; *name;) {
      const wchar_t* end = wcschr(name, L'\\');
      if (!end) end = name + wcslen(name);
      path = JoinPath(path, std::wstring(name, end));
      // Hold follows for a found folder and a made one alike, before the walk goes a level deeper.
      if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && !Make(path)) return false;
      if (!Hold(path)) return false;
      name = *end ? end + 1 : end;
    }
    return true;
  }

  bool CopyTree(const std::wstring& source, const std::wstring& destination) {
    WIN32_FIND_DATAW found{};
    const UniqueFindHandle find(FindFirstFileW(JoinPath(source, L"*").c_str(), &found));
    // An empty subfolder still lists "." and "..", so it counts as copied; no handle means the
    // source could not be listed.
    if (!find) {
      DebugMissingPath(L"CopyIntoUserPlace", source);
      return false;
    }
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring from = JoinPath(source, name);
      const std::wstring to = JoinPath(destination, name);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!Make(to) || !Hold(to) || !CopyTree(from, to)) return false;
      } else if (!CopyFileW(from.c_str(), to.c_str(), TRUE)) {  // only ever a new file
        DebugLine(L"CopyIntoUserPlace: %s not made\r\n", to.c_str());
        KLP_REPORT_PLAIN();
        return false;
      }
    } while (FindNextFileW(find.get(), &found));
    return true;
  }

  // The folders made take their parents' rights, each after its parent.
  ~UserPlaceCopy() {
    // made_ is in order of creation, so a parent has its final rights before its child inherits
    // them. This body runs before the members are destroyed, so the folders are still held open
    // here.
    for (const std::wstring& folder : made_) InheritParentRights(folder);
  }

 private:
  bool Make(const std::wstring& path) {
    if (!CreatePrivateFolder(path)) return false;
    made_.push_back(path);
    return true;
  }

  // Opened as itself, never through a link, and kept open without write or
  // delete sharing. The name is asked as well: a system that opens the
  // link's target all the same still reports the link by its name.
  bool Hold(const std::wstring& path) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    UniqueFileHandle folder(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder || !GetFileInformationByHandle(folder.get(), &info)) {
      DebugLine(L"CopyIntoUserPlace: %s cannot be held\r\n", path.c_str());
      KLP_REPORT_PLAIN();
      return false;
    }
    // If the query by name fails, INVALID_FILE_ATTRIBUTES sets every bit, the reparse bit among
    // them, and the folder is refused.
    const DWORD attributes = info.dwFileAttributes | GetFileAttributesW(path.c_str());
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      DebugLine(L"CopyIntoUserPlace: %s is a link or a file: nothing is written there\r\n", path.c_str());
      return false;
    }
    held_.push_back(std::move(folder));
    return true;
  }

  std::vector<UniqueFileHandle> held_;
  std::vector<std::wstring> made_;
};

}  // namespace

bool CopyIntoUserPlace(const std::wstring& source, const std::wstring& destination) {
  UserPlaceCopy copy;
  // Both steps get the same canonical path, so CopyTree writes below the folders that Prepare
  // holds.
  const std::wstring target = CanonicalFolder(destination);
  return copy.Prepare(target) && copy.CopyTree(source, target);
}

}  // namespace klp
