/*
 * Reads the Session Manager's value afresh for each query and turns its flat list of texts into
 * pairs of source and target. The deletion and folder queries filter those pairs, and the clean-up
 * deletes the value itself.
 */
#include "PendingRenames.h"

#include <windows.h>

#include "RegistryRead.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kValue[] = L"PendingFileRenameOperations";

}  // namespace

std::vector<PendingRename> PendingRenames() {
  // Pairs of source and target.
  const std::vector<std::wstring> texts =
      ReadRegMultiString(HKEY_LOCAL_MACHINE, kSessionManager, kValue).value_or(std::vector<std::wstring>{});
  std::vector<PendingRename> renames;
  for (size_t i = 0; i < texts.size() && !texts[i].empty(); i += 2) {
    // A source with no text after it counts as a deletion: the texts a, b, c give a to b, then c
    // with an empty target.
    renames.push_back({texts[i], i + 1 < texts.size() ? texts[i + 1] : std::wstring()});
  }
  return renames;
}

std::vector<std::wstring> PendingDeletions() {
  std::vector<std::wstring> deletions;
  for (const PendingRename& rename : PendingRenames()) {
    if (rename.target.empty()) deletions.push_back(rename.source);
  }
  return deletions;
}

std::vector<std::wstring> PendingPathsIn(const std::wstring& folder) {
  // The final backslash keeps C:\AB\x from counting as inside C:\A.
  const std::wstring inside = folder.empty() || folder.back() == L'\\' ? folder : folder + L"\\";
  const auto lies = [&](std::wstring path) {
    if (!path.empty() && path[0] == L'!') path.erase(0, 1);
    if (path.rfind(L"\\??\\", 0) == 0) path.erase(0, 4);
    // The path must be longer than the folder, which leaves out the folder itself and keeps the
    // compared length within the path.
    return path.size() > inside.size() &&
           CompareStringOrdinal(path.c_str(), static_cast<int>(inside.size()), inside.c_str(),
                                static_cast<int>(inside.size()), TRUE) == CSTR_EQUAL;
  };
  std::vector<std::wstring> paths;
  for (const PendingRename& rename : PendingRenames()) {
    for (const std::wstring& path : {rename.source, rename.target}) {
      if (lies(path)) paths.push_back(path);
    }
  }
  return paths;
}

void ForgetPendingRenames() {
  UniqueRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.receive()) != ERROR_SUCCESS) return;
  RegDeleteValueW(key.get(), kValue);
}

}  // namespace klp::test
