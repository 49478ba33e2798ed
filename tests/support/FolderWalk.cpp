/*
 * Lists folders with FindFirstFileW and FindNextFileW. ForEach handles a single folder and builds
 * the paths; FindEntries collects what it reports, and Walk calls it again for each subfolder that
 * the visitor accepts.
 */
#include "FolderWalk.h"

#include "WinHandles.h"

namespace klp::test {
namespace {

// Calls `each` for every entry of `folder`\`pattern` but "." and "..".
void ForEach(const std::wstring& folder, const std::wstring& pattern, const std::wstring& relative,
             const std::function<void(const FolderEntry&)>& each) {
  const std::wstring base = !folder.empty() && folder.back() == L'\\' ? folder : folder + L"\\";
  // One entry is refilled for each find, so the reference given to `each` holds only during that
  // call; FindEntries copies it.
  FolderEntry entry;
  UniqueFindHandle search(FindFirstFileW((base + pattern).c_str(), &entry.found));
  if (!search) return;
  do {
    const std::wstring name = entry.found.cFileName;
    if (name == L"." || name == L"..") continue;
    entry.path = base + name;
    // Below "a", the file "b.txt" becomes "a\b.txt"; directly below the root it is just "b.txt".
    entry.relative = relative.empty() ? name : relative + L"\\" + name;
    each(entry);
  } while (FindNextFileW(search.get(), &entry.found));
}

void Walk(const std::wstring& folder, const std::wstring& relative,
          const std::function<bool(const FolderEntry&)>& visit) {
  ForEach(folder, L"*", relative, [&](const FolderEntry& entry) {
    // visit stands first so that it also sees files. A junction carries the folder attribute too
    // and is entered unless visit returns false. The search of each outer folder stays open during
    // the recursion.
    if (visit(entry) && entry.IsFolder()) Walk(entry.path, entry.relative, visit);
  });
}

}  // namespace

std::vector<FolderEntry> FindEntries(const std::wstring& folder, const std::wstring& pattern) {
  std::vector<FolderEntry> entries;
  ForEach(folder, pattern, L"", [&](const FolderEntry& entry) { entries.push_back(entry); });
  return entries;
}

void WalkFolder(const std::wstring& root, const std::function<bool(const FolderEntry&)>& visit) {
  Walk(root, L"", visit);
}

}  // namespace klp::test
