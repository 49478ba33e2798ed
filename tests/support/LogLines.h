// The logs that the fixture programs write (tests/fixtures: recorder.exe,
// the explorer stand-in, the test service): UTF-8 text, one record a line.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace klp::test {

// The lines of a UTF-8 log file, without their line ends ("\r\n").
std::vector<std::wstring> ReadLogLines(const std::wstring& path);
// Waits until the log holds `line`.
bool WaitForLine(const std::wstring& path, const std::wstring& line, DWORD timeoutMs = 10000);

}  // namespace klp::test
