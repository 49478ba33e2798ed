/*
 * Reads and splits the whole log file afresh on each call, and polls that reading until a line
 * equal to the wanted one turns up.
 */
#include "LogLines.h"

#include <algorithm>

#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {

std::vector<std::wstring> ReadLogLines(const std::wstring& path) {
  const std::wstring text = Utf8ToWide(ReadFile(path));
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Skips the two units of the line end; after a last line without one, start lies past the size
    // and the loop ends.
    start = end + 2;
  }
  return lines;
}

bool WaitForLine(const std::wstring& path, const std::wstring& line, DWORD timeoutMs) {
  return WaitUntil(
      [&] {
        const auto lines = ReadLogLines(path);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
      },
      timeoutMs);
}

}  // namespace klp::test
