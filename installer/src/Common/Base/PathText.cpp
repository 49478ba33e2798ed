/*
 * Cuts and joins paths by looking only at their last separator or their end; separators further
 * inside stay as given.
 */
#include "PathText.h"

namespace klp {
namespace {

constexpr wchar_t kSeparators[] = L"\\/";

bool IsDriveRoot(const std::wstring& path) { return path.size() == 3 && path[1] == L':' && IsPathSeparator(path[2]); }

}  // namespace

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& relative) {
  if (folder.empty()) return relative;
  if (relative.empty()) return folder;
  return WithTrailingSeparator(folder) + relative;
}

std::wstring ParentFolder(const std::wstring& path) {
  const size_t slash = path.find_last_of(kSeparators);
  if (slash == std::wstring::npos) return {};
  std::wstring folder = path.substr(0, slash);
  // Cutting "C:\a" at its slash leaves "C:", which Windows reads as the current folder of that
  // drive, not its root.
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  return folder;
}

std::wstring FileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(kSeparators);
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring WithTrailingSeparator(const std::wstring& folder) {
  if (folder.empty() || IsPathSeparator(folder.back())) return folder;
  return folder + L'\\';
}

// Checked again after each cut: "C:\\" loses one separator and stops as a drive root, and the size
// test keeps a lone "\".
std::wstring WithoutTrailingSeparator(std::wstring path) {
  while (path.size() > 1 && IsPathSeparator(path.back()) && !IsDriveRoot(path)) path.pop_back();
  return path;
}

}  // namespace klp
