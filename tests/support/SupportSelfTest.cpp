// The test tools themselves: if these fail, every other assertion is suspect.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DebugOutput.h"
#include "DebugOutputRecorder.h"
#include "FolderWalk.h"
#include "MessageBoxDriver.h"
#include "PendingRenames.h"
#include "RegistryRead.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

// DebugLine's text is expected with the "qv " prefix and its line break, while a direct
// OutputDebugStringA call comes through unchanged. The size is asserted first because the next
// lines index into the list.
TEST(DebugOutputRecorderTest, KeepsWideTextExactly) {
  DebugOutputRecorder recorder;
  DebugLine(L"%s:%d\r\n", L"青禾双核浏览器", 7);
  OutputDebugStringA("plain");
  const auto lines = recorder.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"qv 青禾双核浏览器:7\r\n");
  EXPECT_EQ(lines[1], L"plain");
}

TEST(DebugOutputRecorderTest, FailureTripletCarriesFileLineAndError) {
  DebugOutputRecorder recorder;
  SetLastError(5);
  KLP_REPORT_FAILURE(L"OpenThing failed!");
  // Gives the line of the report just above, so the two statements must stay next to each other.
  const int line = __LINE__ - 1;
  const auto lines = recorder.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], L"qv OpenThing failed!qv file:tests/support/SupportSelfTest.cpp\r\n");
  EXPECT_EQ(lines[1], L"qv OpenThing failed!qv line:" + std::to_wstring(line) + L"\r\n");
  EXPECT_EQ(lines[2], L"qv OpenThing failed!qv err:5\r\n");
  // Reporting a failure must leave the caller's last error as it was, so code after the report can
  // still read it.
  EXPECT_EQ(GetLastError(), 5u);
}

TEST(MessageBoxDriverTest, ReadsTheBoxAndPressesTheChosenButton) {
  // The driver has to exist before the call below, because MessageBoxW does not return until the
  // box is closed. An abort/retry/ignore box has a Retry button, so the answer here is IDIGNORE; a
  // wrong reading would choose IDOK.
  MessageBoxDriver driver([](const MessageBoxInfo& box) { return box.HasButton(IDRETRY) ? IDIGNORE : IDOK; });
  EXPECT_EQ(MessageBoxW(nullptr, L"无法删除\"x\"", L"提示", MB_ABORTRETRYIGNORE | MB_ICONQUESTION), IDIGNORE);
  const auto seen = driver.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"提示");
  EXPECT_EQ(seen[0].text, L"无法删除\"x\"");
  EXPECT_TRUE(seen[0].HasButton(IDABORT));
}

TEST(ChildProcessTest, WaitsForTheExitCodeAndEndsWhatStillRuns) {
  const std::wstring fixture = FixturePath(L"debug_output_fixture.exe");
  ChildProcess ends(fixture, L"threads");
  ASSERT_TRUE(ends.started());
  EXPECT_EQ(ends.Wait(30000), 0u);

  ChildProcess sleeps(fixture, L"sleep");
  ASSERT_TRUE(sleeps.started());
  // The time limit passes while the program still sleeps, so Wait gives STILL_ACTIVE instead of an
  // exit code.
  EXPECT_EQ(sleeps.Wait(200), static_cast<DWORD>(STILL_ACTIVE));
  // 7 differs from both a normal 0 and STILL_ACTIVE, so the exit code below can only come from
  // Kill.
  sleeps.Kill(7);
  EXPECT_FALSE(sleeps.Running());
  EXPECT_EQ(sleeps.ExitCode(), 7u);

  // A program that cannot be started is reported through started() and startError(), not by a
  // failing constructor.
  const ChildProcess missing(BuildDir() + L"\\no-such-program.exe");
  EXPECT_FALSE(missing.started());
  EXPECT_EQ(missing.startError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(ChildProcessTest, GivesTheProgramItsEnvironmentAndFolder) {
  // Declared before the child process object, so it is destroyed after it; Windows does not remove
  // a folder that a running program has as its working folder.
  TempDir dir;
  LaunchOptions options;
  options.directory = dir.path();
  options.environment = {{L"KLP_SUPPORT_SELF_TEST", L"5"}};
  wchar_t system[MAX_PATH] = L"";
  GetSystemDirectoryW(system, MAX_PATH);
  // One command proves both options: the relative file name lands in the working folder, and cmd
  // replaces the variable with 5, which becomes the exit code.
  ChildProcess shell(std::wstring(system) + L"\\cmd.exe", L"/c echo x> here.txt & exit %KLP_SUPPORT_SELF_TEST%",
                     options);
  EXPECT_EQ(shell.Wait(30000), 5u);
  EXPECT_EQ(Env(L"KLP_SUPPORT_SELF_TEST"), L"") << "set for the program only";
  EXPECT_TRUE(Exists(dir / L"here.txt")) << "written in its working folder";
}

TEST(FolderWalkTest, SeesEachEntryBeforeWhatItHoldsAndGoesInOnlyWhereAsked) {
  TempDir dir;
  CreateDirectoryW((dir / L"in").c_str(), nullptr);
  CreateDirectoryW((dir / L"out").c_str(), nullptr);
  WriteFile(dir / L"in\\a.txt", "a");
  WriteFile(dir / L"out\\b.txt", "b");
  std::vector<std::wstring> seen;
  WalkFolder(dir.path(), [&](const FolderEntry& entry) {
    seen.push_back(entry.relative + (entry.IsFolder() ? L"\\" : L""));
    EXPECT_EQ(entry.path, dir / entry.relative);
    // The answer decides whether the walk enters a folder. "out" itself is still seen, but
    // out\b.txt must not appear.
    return entry.relative != L"out";
  });
  // Gives the position in visiting order, or the list's size when the entry is missing. It is used
  // before the sort below, which destroys that order.
  const auto at = [&](const wchar_t* relative) { return std::find(seen.begin(), seen.end(), relative) - seen.begin(); };
  EXPECT_LT(at(L"in\\"), at(L"in\\a.txt"));
  // The order of siblings is not part of the test, so the list is sorted before it is compared.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"in\\", L"in\\a.txt", L"out\\"}));
  // The folder is passed with a trailing backslash to show that this form works too; "o*" matches
  // "out" and leaves out "in".
  const std::vector<FolderEntry> found = FindEntries(dir.path() + L"\\", L"o*");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_STREQ(found[0].name(), L"out");
  EXPECT_TRUE(FindEntries(dir / L"missing", L"*").empty());
}

TEST(RegistryReadTest, MultiStringKeepsEmptyTextsInsideTheList) {
  // A deletion (empty target), then a rename, as the list ends: one more
  // terminator after the last text's own.
  static const wchar_t data[] = L"\\??\\C:\\a\0\0\\??\\C:\\b\0\\??\\C:\\c\0";
  const auto* bytes = reinterpret_cast<const BYTE*>(data);
  // sizeof counts bytes and includes the literal's own terminator, which supplies the final zero
  // that ends the list. Stopping at the first double zero would return only the first path.
  EXPECT_EQ(SplitMultiString(std::vector<BYTE>(bytes, bytes + sizeof data)),
            (std::vector<std::wstring>{L"\\??\\C:\\a", L"", L"\\??\\C:\\b", L"\\??\\C:\\c"}));
}

// Queued as MoveFileEx queues them: a deletion, and a replacing rename whose
// target carries the "!" mark. A neighbour whose name only starts like the
// folder's is outside it.
TEST(PendingRenamesTest, PathsInAFolderAreFoundInEitherPlaceOfARename) {
  const TempDir dir;
  const std::wstring inside = dir / L"in";
  // "in" is a prefix of "in2", so a plain prefix comparison would wrongly count the neighbour's
  // files as inside.
  const std::wstring neighbour = dir / L"in2";
  for (const std::wstring& folder : {inside, neighbour}) ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  WriteFile(inside + L"\\gone.txt", "x");
  WriteFile(neighbour + L"\\moved.txt", "x");
  // Starts from a queue without earlier entries, as the comparison below expects exactly the two
  // paths queued here.
  ForgetPendingRenames();
  ASSERT_TRUE(MoveFileExW((inside + L"\\gone.txt").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  // Only the target lies in the folder, so this entry is found by its second place and its source
  // must not be listed.
  ASSERT_TRUE(MoveFileExW((neighbour + L"\\moved.txt").c_str(), (inside + L"\\moved.txt").c_str(),
                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  const std::vector<std::wstring> found = PendingPathsIn(inside);
  // Cleared before the comparison, so the entries are gone whether or not it holds.
  ForgetPendingRenames();
  const std::vector<std::wstring> expected = {L"\\??\\" + inside + L"\\gone.txt", L"!\\??\\" + inside + L"\\moved.txt"};
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace klp::test
