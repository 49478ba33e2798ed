/*
 * Runs the packed test installers through RunProgram and turns each RunResult into test
 * expectations. RunTestInstaller only runs and leaves judging to its caller, while
 * ExpectRunWithoutBox and RunExpectingZero also pass the result through ExpectEndedWithZero before
 * returning it. Qv builds expected trace lines and AnsweredBoxes parses recorded ones, so both
 * depend on the same "qv " prefix.
 */
#include "TestInstallers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "TestPaths.h"

namespace klp::test {
namespace {

// The quotes keep a build folder with blanks in one piece. Arguments are appended as given, so a
// caller quotes its own values, as in /DebugMode "a b".
std::wstring InstallerCommandLine(const std::wstring& name, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + TestInstallerPath(name) + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  return commandLine;
}

}  // namespace

std::wstring TestInstallerPath(const std::wstring& name) { return BuildDir() + L"\\test-installers\\" + name + L".exe"; }

RunResult RunTestInstaller(const std::wstring& name, const std::wstring& arguments, const std::wstring& directory) {
  RunOptions options;
  options.answer = Always(IDOK);
  options.directory = directory;
  return RunProgram(InstallerCommandLine(name, arguments), options);
}

RunResult ExpectRunWithoutBox(const std::wstring& name, const std::vector<std::wstring>& lines) {
  SCOPED_TRACE(testing::Message() << "installer: " << testing::PrintToString(name));
  RunResult result = RunTestInstaller(name);
  ExpectEndedWithZero(result);
  EXPECT_EQ(result.Texts(), lines);
  EXPECT_TRUE(result.boxes.empty());
  return result;
}

std::vector<std::wstring> Qv(std::initializer_list<std::wstring> texts) {
  std::vector<std::wstring> lines;
  for (const std::wstring& text : texts) lines.push_back(L"qv " + text);
  return lines;
}

// The first match wins, so the text must not also occur further up, for instance in a call or a
// comment.
int SourceLineOf(const std::wstring& path, const std::string& text) {
  std::istringstream source(ReadFile(SourceDir() + L"\\" + path));
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (line.find(text) != std::string::npos) return number;
  }
  return 0;
}

// ASSERT_TRUE leaves only this function: if the process did not start, the caller still goes on to
// its own checks.
void ExpectEndedWithZero(const RunResult& result) {
  ASSERT_TRUE(result.started) << "CreateProcess error " << result.startError;
  EXPECT_FALSE(result.timedOut);
  EXPECT_TRUE(result.crashes.empty());
  EXPECT_EQ(result.exitCode, 0u);
}

std::vector<AnsweredBox> AnsweredBoxes(const RunResult& result) {
  // "qv Unattended run: the box "<caption>" was not shown: <text> -> <answer>"
  const std::wstring start = L"qv Unattended run: the box \"";
  const std::wstring middle = L"\" was not shown: ";
  std::vector<AnsweredBox> boxes;
  for (const std::wstring& line : result.Texts()) {
    if (line.rfind(start, 0) != 0) continue;
    const size_t captionEnd = line.find(middle, start.size());
    // Searched from the end because the box's text may itself contain " -> "; the answer starts
    // four characters later.
    const size_t arrow = line.rfind(L" -> ");
    if (captionEnd == std::wstring::npos || arrow == std::wstring::npos || arrow < captionEnd) continue;
    boxes.push_back({line.substr(start.size(), captionEnd - start.size()),
                     line.substr(captionEnd + middle.size(), arrow - captionEnd - middle.size()),
                     line.substr(arrow + 4)});
  }
  return boxes;
}

RunResult RunExpectingZero(const std::wstring& commandLine, MessageBoxAnswer answer, DWORD timeoutMs) {
  RunOptions options;
  options.answer = std::move(answer);
  options.timeoutMs = timeoutMs;
  RunResult result = RunProgram(commandLine, options);
  ExpectEndedWithZero(result);
  return result;
}

}  // namespace klp::test
