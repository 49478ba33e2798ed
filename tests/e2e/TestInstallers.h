// What the end-to-end tests share: the installers packed for them
// (test-installers/NAME.exe of this build) and the checks every run needs.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "ProcessRun.h"

namespace klp::test {

// The test installer NAME of this build.
std::wstring TestInstallerPath(const std::wstring& name);

// Runs the test installer NAME with `arguments` like a user who presses OK
// in every box.
RunResult RunTestInstaller(const std::wstring& name, const std::wstring& arguments = L"",
                           const std::wstring& directory = L"");

// Runs the test installer NAME and expects it to write exactly `lines`, show
// no box and end with exit code 0.
RunResult ExpectRunWithoutBox(const std::wstring& name, const std::vector<std::wstring>& lines);

// Trace lines as the host writes them: each text behind the "qv " prefix.
std::vector<std::wstring> Qv(std::initializer_list<std::wstring> texts);

// 1-based number of the first line of the repository file `path` (relative,
// with backslashes) that contains `text`; 0 when none does.
int SourceLineOf(const std::wstring& path, const std::string& text);

// The run ended by itself, without a crash, with exit code 0: the installer's
// only exit code.
void ExpectEndedWithZero(const RunResult& result);

// A box that a silent (unattended) run did not show but answered itself,
// read from its trace line.
struct AnsweredBox {
  std::wstring caption;
  std::wstring text;
  std::wstring answer;  // "OK", "Yes", "No", "Ignore", ...
};
std::vector<AnsweredBox> AnsweredBoxes(const RunResult& result);

// Runs `commandLine` answering boxes with `answer`, waiting up to
// `timeoutMs`, and expects it to end with exit code 0.
RunResult RunExpectingZero(const std::wstring& commandLine, MessageBoxAnswer answer, DWORD timeoutMs);

}  // namespace klp::test
