// The folder walk behind the recursive script deletes: everything inside
// goes first, read-only files included, then the folder itself.
#include <windows.h>
#include <shlwapi.h>

#include <cwchar>
#include <string>

#include "DebugOutput.h"
#include "KLPScriptEngine.h"
#include "PathText.h"
#include "WinHandles.h"

namespace klp {
namespace {

std::wstring CurrentDirectory() {
  std::wstring current(GetCurrentDirectoryW(0, nullptr), L'\0');
  current.resize(GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()));
  return current;
}

bool IsDot(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

void DeleteEntries(const std::wstring& pattern, const std::wstring& folder, const wchar_t* traceName,
                   const DeleteErrorHandler& onError);

void Walk(const wchar_t* traceName, const std::wstring& path, const DeleteErrorHandler& onError) {
  DebugLine(L"%s %s", traceName, path.c_str());
  // A link given as the folder to delete goes as a link: whoever made it
  // may have pointed it at a folder the walk must never enter.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                                                 : DeleteFileW(path.c_str());
    if (!removed && onError) onError(path, GetLastError());
    return;
  }
  const bool isFolder = PathIsDirectoryW(path.c_str()) != FALSE;
  if (!isFolder) {
    // Not a folder: the path is a pattern of its own, so "C:\logs\*.log"
    // deletes the matching files and removes no folder.
    DeleteEntries(path, ParentFolder(path), traceName, onError);
    return;
  }
  DeleteEntries(JoinPath(path, L"*.*"), path, traceName, onError);
  // A folder that is the process's current directory cannot be removed.
  if (CurrentDirectory() == path) SetCurrentDirectoryW(ParentFolder(path).c_str());
  RemoveDirectoryW(path.c_str());
}

void DeleteEntries(const std::wstring& pattern, const std::wstring& folder, const wchar_t* traceName,
                   const DeleteErrorHandler& onError) {
  WIN32_FIND_DATAW entry{};
  UniqueFindHandle search(FindFirstFileW(pattern.c_str(), &entry));
  if (!search) return;
  do {
    if (IsDot(entry.cFileName)) continue;
    const std::wstring full = JoinPath(folder, entry.cFileName);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction or folder link is removed as a link: walking into it
      // would delete files that live outside the folder being deleted.
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveDirectoryW(full.c_str());
      } else {
        Walk(traceName, full, onError);
      }
      continue;
    }
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(full.c_str()) && onError) onError(full, GetLastError());
  } while (FindNextFileW(search.get(), &entry));
}

}  // namespace

void KLPScriptEngine::DeleteDirectories(const std::wstring& path) {
  Walk(L"KLPScriptEngine::DeleteDirectories", path, nullptr);
}

void KLPScriptEngine::DeleteDirectoriesEx(const std::wstring& path, const DeleteErrorHandler& onError) {
  Walk(L"KLPScriptEngine::DeleteDirectoriesEx", path, onError);
}

}  // namespace klp
