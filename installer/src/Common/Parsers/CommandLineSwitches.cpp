/*
 * Cuts a command line at each slash and files every piece in a map as a name and a value, trimming
 * the value before unquoting it.
 */
#include "CommandLineSwitches.h"

namespace klp {
namespace {

bool IsTrimmed(wchar_t c) { return c == L' ' || c < 30; }

std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

SwitchMap ParseSwitches(std::wstring_view commandLine) {
  SwitchMap switches;
  size_t pos = 0;
  while (pos < commandLine.size()) {
    if (commandLine[pos] == L'/') {
      ++pos;
      continue;
    }
    const size_t end = std::min(commandLine.find(L'/', pos), commandLine.size());
    const std::wstring_view token = commandLine.substr(pos, end - pos);
    pos = end;

    const size_t space = token.find(L' ');
    const std::wstring_view name = token.substr(0, space);
    std::wstring_view value = space == std::wstring_view::npos ? std::wstring_view() : Trim(token.substr(space));
    // Two characters at least, so a lone quote is not taken for both ends. For /d "C:\x y" the
    // name is d and the value C:\x y.
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') {
      value = value.substr(1, value.size() - 2);
    }
    // A repeated name keeps its last value.
    switches[std::wstring(name)] = std::wstring(value);
  }
  return switches;
}

}  // namespace klp
