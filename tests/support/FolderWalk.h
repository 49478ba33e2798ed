// Reading folders as the system lists them: the entries a wildcard finds,
// and every entry below a folder.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace klp::test {

struct FolderEntry {
  std::wstring path;      // the folder's path, "\\" and the entry's name
  std::wstring relative;  // below the walk's root ("\\" between names); the name alone for FindEntries
  WIN32_FIND_DATAW found;  // as FindFirstFileW / FindNextFileW gave it
  const wchar_t* name() const { return found.cFileName; }
  bool IsFolder() const { return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

// What FindFirstFileW finds for `pattern` (wildcards) in `folder` (with or
// without a closing "\\"), without "." and "..", in the system's order;
// empty when nothing matches or the folder does not exist.
std::vector<FolderEntry> FindEntries(const std::wstring& folder, const std::wstring& pattern);

// Every entry below `root`, depth first in the system's order: `visit` sees
// each entry before what it holds and returns whether to walk into it (for
// files the answer does not matter).
void WalkFolder(const std::wstring& root, const std::function<bool(const FolderEntry&)>& visit);

}  // namespace klp::test
