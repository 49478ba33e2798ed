#include "PathText.h"

namespace klp {

std::wstring JoinPath(const std::wstring& folder, const std::wstring& relative) {
  if (folder.empty()) return relative;
  if (relative.empty()) return folder;
  if (folder.back() == L'\\' || folder.back() == L'/') return folder + relative;
  return folder + L'\\' + relative;
}

std::wstring ParentFolder(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  std::wstring folder = path.substr(0, slash);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  return folder;
}

}  // namespace klp
