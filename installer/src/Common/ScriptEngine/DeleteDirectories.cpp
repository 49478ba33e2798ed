// The folder walk behind the recursive script deletes: everything inside
// goes first, read-only files included, then the folder itself. Every entry
// is opened and deleted from its own handle (EntryDelete.h), so nothing is
// deleted through a link: not one inside the folder, nor one on the way to
// it.
#include <windows.h>

#include <cwchar>
#include <string>

#include "DebugOutput.h"
#include "EntryDelete.h"
#include "KLPScriptEngine.h"
#include "PathText.h"
#include "WinHandles.h"

namespace klp {
namespace {

bool IsDot(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

bool SameOrInside(const std::wstring& path, const std::wstring& folder) {
  const size_t length = folder.size();
  if (path.size() < length || CompareStringOrdinal(path.c_str(), static_cast<int>(length), folder.c_str(),
                                                   static_cast<int>(length), TRUE) != CSTR_EQUAL) {
    return false;
  }
  return path.size() == length || path[length] == L'\\';
}

// The process's current directory holds its folder open, so that folder and
// those above it could not be deleted: it moves to the parent of the folder
// being deleted first.
void LeaveIfCurrent(const EntryPath& folder) {
  const std::wstring current = EntryPath::Of(L".").actual;
  if (SameOrInside(current, folder.actual)) SetCurrentDirectoryW(ParentFolder(folder.given).c_str());
}

void DeleteEntries(const EntryPath& pattern, const EntryPath& folder, const wchar_t* traceName,
                   const DeleteErrorHandler& onError);

void DeleteFolder(const wchar_t* traceName, const EntryPath& path, const DeleteErrorHandler& onError) {
  DebugLine(L"%s %s", traceName, path.given.c_str());
  {
    // A link given as the folder goes as a link, and one on the way to it
    // stops the walk: whoever made it may have pointed it at a folder the
    // walk must never enter. (Closed again before the folder is listed: a
    // listing may not share the folder with a handle that can delete it.)
    const EntryHandle folder = EntryHandle::Open(path);
    if (folder.elsewhere() || (folder.opened() && (folder.IsLink() || !folder.IsFolder()))) {
      DeleteEntry(path, onError);
      return;
    }
  }
  // A folder that could not be opened still has its entries checked one by
  // one; each is confirmed by its own handle.
  DeleteEntries(path.Child(L"*"), path, traceName, onError);
  EntryHandle emptied = EntryHandle::Open(path);
  // A folder left with files in it stays, unreported.
  if (emptied.opened() && emptied.IsFolder() && !emptied.IsLink()) emptied.Delete();
}

void DeleteEntries(const EntryPath& pattern, const EntryPath& folder, const wchar_t* traceName,
                   const DeleteErrorHandler& onError) {
  WIN32_FIND_DATAW entry{};
  UniqueFindHandle search(FindFirstFileW(SystemPath(pattern.actual).c_str(), &entry));
  if (!search) return;
  do {
    if (IsDot(entry.cFileName)) continue;
    const EntryPath full = folder.Child(entry.cFileName);
    const bool isLink = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A junction or folder link is removed as a link: walking into it
    // would delete files that live outside the folder being deleted.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !isLink) {
      DeleteFolder(traceName, full, onError);
    } else {
      DeleteEntry(full, onError);
    }
  } while (FindNextFileW(search.get(), &entry));
}

void Walk(const wchar_t* traceName, const std::wstring& given, const DeleteErrorHandler& onError) {
  const EntryPath path = EntryPath::Of(given);
  const DWORD attributes = GetFileAttributesW(SystemPath(path.actual).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    LeaveIfCurrent(path);
    DeleteFolder(traceName, path, onError);
    return;
  }
  // Not a folder: the path is a pattern of its own, so "C:\logs\*.log"
  // deletes the matching files and removes no folder.
  DebugLine(L"%s %s", traceName, given.c_str());
  DeleteEntries(path, {ParentFolder(path.given), ParentFolder(path.actual)}, traceName, onError);
}

}  // namespace

void KLPScriptEngine::DeleteDirectories(const std::wstring& path) {
  Walk(L"KLPScriptEngine::DeleteDirectories", path, nullptr);
}

void KLPScriptEngine::DeleteDirectoriesEx(const std::wstring& path, const DeleteErrorHandler& onError) {
  Walk(L"KLPScriptEngine::DeleteDirectoriesEx", path, onError);
}

}  // namespace klp
