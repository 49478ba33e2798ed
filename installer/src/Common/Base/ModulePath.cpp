#include "ModulePath.h"

#include <vector>

namespace klp {

std::wstring ModuleFilePath(HMODULE module) {
  // GetModuleFileNameW cuts a path that does not fit and says so only by
  // filling the buffer: it grows until the path fits, up to the longest
  // path the system has.
  constexpr size_t kLongestPath = 32768;
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return std::wstring(path.data(), length);
    if (path.size() >= kLongestPath) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace klp
