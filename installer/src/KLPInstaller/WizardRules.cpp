#include "WizardRules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "PathText.h"

namespace klp {

bool CheckDir(const std::wstring& path, const std::wstring& name) { return FileName(path) == name; }

std::wstring JoinBaseFolder(const std::wstring& chosen, const std::wstring& base) {
  if (CheckDir(chosen, base)) return chosen;
  std::wstring joined = chosen;
  if (joined.empty() || (joined.back() != L'\\' && joined.back() != L'/')) joined += L'\\';
  return joined + base;
}

std::wstring NormaliseInstallPath(const std::wstring& path) {
  std::wstring result = path.substr(0, MAX_PATH);
  const bool driveRoot = result.size() == 3 && result[1] == L':';
  if (!driveRoot && !result.empty() && result.back() == L'\\') result.pop_back();
  return result;
}

std::wstring DiskSpaceMessage(uint64_t need) {
  // Single precision, scaled twice: the amount the user reads is this one.
  const float megabytes = static_cast<float>(need) * (1.0f / 1024) * (1.0f / 1024);
  wchar_t text[256];
  _snwprintf(text, 255, L"磁盘剩余可用空间不足,安装程序需要%0.2fMB的空间来完成安装！", static_cast<double>(megabytes));
  text[255] = L'\0';
  return text;
}

int ProgressElapse(uint64_t size) {
  // An empirical rate, not derived from anything in this program: install
  // scripts read the result as global_install_progress_elapse and expect
  // the values it has always given, so it is kept to the digit.
  constexpr double kElapsePerHundredBytes = 0.000309651279221807;
  return static_cast<int>(std::trunc(static_cast<double>(size) * kElapsePerHundredBytes / 100));
}

bool AcceptScaledSize(int savedWidth, int savedHeight, int width, int height, int tolerance) {
  if (width <= 0 || height <= 0) return false;
  static const int dpis[] = {96, 120, 144, 168, 192};
  auto scaled = [](int value, int to, int from) {
    return static_cast<int>((static_cast<int64_t>(value) * to + from / 2) / from);
  };
  for (int from : dpis) {
    for (int to : dpis) {
      if (to == from) continue;
      if (std::abs(width - scaled(savedWidth, to, from)) <= tolerance &&
          std::abs(height - scaled(savedHeight, to, from)) <= tolerance) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace klp
