// The payload's programs, started as the installer starts them: by path, in
// their own folder, waiting for them to end.
#include <gtest/gtest.h>

#include "StandIn.h"

namespace klp::test {
namespace {

struct ProgramCase {
  const wchar_t* program;  // relative to the payload folder
  const wchar_t* arguments;
  // The arguments as the program should see them, after the command line has been split and its
  // quotes removed.
  std::vector<std::wstring> recorded;
};

// Expects a path with at least one backslash and returns it without the last one.
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

TEST(ProgramsTest, EachProgramRecordsItsArgumentsAndFolder) {
  // The quoted case covers splitting: the outer quotes keep the space inside the first argument,
  // the escaped ones become plain quotes, and "second" arrives as an argument of its own.
  const ProgramCase cases[] = {
      {L"CorvoLauncher.exe", L"", {}},
      {L"CorvoLauncher.exe", L"/menu", {L"/menu"}},
      {L"Corvo.exe", L"--set-as-default-browser", {L"--set-as-default-browser"}},
      {L"Corvo.exe", L"--register-corvo-browser", {L"--register-corvo-browser"}},
      {L"Corvo.exe", L"--softid=12345", {L"--softid=12345"}},
      {L"Corvo.exe", L"\"--softid=\u9752\u79be \\\"x\\\"\" second", {L"--softid=\u9752\u79be \"x\"", L"second"}},
      {L"corvo_proxy.exe", L"", {}},
      {L"CorvoLiveup.exe", L"", {}},
      {L"ShellExt\\ShellExtCmd.exe", L"--install", {L"--install"}},
      {L"" STANDIN_VERSION "\\tools.exe", L"", {}},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(std::wstring(c.program) + L" " + c.arguments));
    StandInLog log;
    const std::wstring path = PayloadDir() + L"\\" + c.program;
    // Taken from the full path, so ShellExtCmd.exe runs in ShellExt and tools.exe in the version
    // folder, not in the payload root.
    const std::wstring folder = FolderOf(path);
    ASSERT_EQ(RunAndWait(path, c.arguments, folder), 0);

    // The log names a program by its bare file name, without the subfolder it lies in.
    std::string expected = WideToUtf8(path.substr(path.find_last_of(L'\\') + 1)) + " main(";
    for (size_t i = 0; i < c.recorded.size(); ++i) expected += (i ? ", " : "") + RecordedText(c.recorded[i]);
    expected += ") cwd=" + RecordedText(folder);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{expected});
  }
}

}  // namespace
}  // namespace klp::test
