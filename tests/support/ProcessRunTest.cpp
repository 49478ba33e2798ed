// RunProgram against a fixture program that writes debug output in every way
// the installer may: if these fail, every end-to-end assertion is suspect.
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <set>

#include "TestPaths.h"

namespace klp::test {
namespace {

std::wstring Fixture(const std::wstring& mode) {
  return L"\"" + FixturePath(L"debug_output_fixture.exe") + L"\" " + mode;
}

// Knows a process by the lines it wrote, so one that wrote nothing is not in the set.
std::set<DWORD> ProcessesOf(const RunResult& result) {
  std::set<DWORD> pids;
  for (const CapturedLine& line : result.lines) pids.insert(line.processId);
  return pids;
}

TEST(ProcessRunTest, RecordsTheTreeExactlyInOrderAndAnswersTheBox) {
  RunOptions options;
  // The exit code expected below is the id of the button chosen here.
  options.answer = [](const MessageBoxInfo& box) { return box.HasButton(IDNO) ? IDNO : IDOK; };
  const RunResult result = RunProgram(Fixture(L"main"), options);
  ASSERT_TRUE(result.started) << result.startError;
  EXPECT_FALSE(result.timedOut);
  EXPECT_TRUE(result.crashes.empty());
  EXPECT_EQ(result.exitCode, static_cast<DWORD>(IDNO));

  const std::vector<std::wstring> expected = {
      L"qv 宽字符 wide\r\n", L"ansi é text", L"直接 kernelbase", L"第一", L"第二", L"", L"ansi after wide",
      L"子进程", L"child ansi", L"answer: no"};
  // One comparison covers content, order and completeness; the empty sixth text is a line too and
  // must not be dropped.
  EXPECT_EQ(result.Texts(), expected);
  ASSERT_EQ(result.lines.size(), expected.size());
  // One flag for each expected text; false marks the three ANSI lines, at 1, 6 and 8.
  const std::vector<bool> wide = {true, false, true, true, true, true, false, true, false, true};
  for (size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(result.lines[i].wide, wide[i]) << i;

  // Index 7 is the child's first line. Its two lines leave eight of the ten for the root.
  const DWORD child = result.lines[7].processId;
  EXPECT_NE(child, result.processId);
  EXPECT_EQ(result.TextsOf(child), (std::vector<std::wstring>{L"子进程", L"child ansi"}));
  EXPECT_EQ(result.TextsOf(result.processId).size(), 8u);

  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].processId, result.processId);
  EXPECT_EQ(result.boxes[0].caption, L"夹具");
  EXPECT_EQ(result.boxes[0].text, L"继续吗？");
  EXPECT_TRUE(result.boxes[0].HasButton(IDYES));
  // Nine lines come before the box; the tenth tells the answer and can only follow the press.
  EXPECT_EQ(result.boxes[0].linesBefore, 9u);
}

TEST(ProcessRunTest, TwoThreadsWritingAtOnceLoseNothing) {
  const RunResult result = RunProgram(Fixture(L"threads"));
  ASSERT_TRUE(result.started);
  EXPECT_FALSE(result.timedOut);
  std::vector<std::wstring> a, b;
  std::set<DWORD> threadsA, threadsB;
  for (const CapturedLine& line : result.lines) {
    // A wide call that the trap missed would still arrive as its ANSI copy, with wide false.
    EXPECT_TRUE(line.wide) << "seen only as ANSI: " << testing::PrintToString(line.text);
    (line.text[0] == L'A' ? a : b).push_back(line.text);
    (line.text[0] == L'A' ? threadsA : threadsB).insert(line.threadId);
  }
  EXPECT_EQ(threadsA.size(), 1u);
  EXPECT_EQ(threadsB.size(), 1u);
  EXPECT_NE(threadsA, threadsB);
  ASSERT_EQ(a.size(), 100u);
  // A stray line that does not begin with A lands in b and breaks this count.
  ASSERT_EQ(b.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(a[i], L"A 行 " + std::to_wstring(i));
    EXPECT_EQ(b[i], L"B 行 " + std::to_wstring(i));
  }
}

TEST(ProcessRunTest, TimeoutKillsTheWholeTree) {
  RunOptions options;
  options.timeoutMs = 3000;
  const RunResult result = RunProgram(Fixture(L"hang"), options);
  ASSERT_TRUE(result.started);
  EXPECT_TRUE(result.timedOut);
  const std::vector<std::wstring> lines = result.Texts();
  // Compared as sets, so neither the order of the two texts nor a repeat matters.
  EXPECT_EQ(std::set<std::wstring>(lines.begin(), lines.end()), (std::set<std::wstring>{L"hanging", L"sleeping"}));
  for (DWORD pid : ProcessesOf(result)) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) continue;  // gone altogether
    // A zero wait only asks whether the process has ended, since its handle is signalled from then
    // on.
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "process " << pid << " still runs";
    CloseHandle(process);
  }
}

TEST(ProcessRunTest, ABoxWithoutAPolicyStaysOpenAndIsRecorded) {
  RunOptions options;
  options.timeoutMs = 5000;
  const RunResult result = RunProgram(Fixture(L"main"), options);
  EXPECT_TRUE(result.timedOut);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].caption, L"夹具");
  // Without a press the program never gets to its answer line, so the last line is the one before
  // the box.
  EXPECT_EQ(result.Texts().back(), L"child ansi");
}

TEST(ProcessRunTest, ReportsAnExceptionNoHandlerTook) {
  const RunResult result = RunProgram(Fixture(L"crash"));
  ASSERT_TRUE(result.started);
  EXPECT_FALSE(result.timedOut);
  // One entry, although the debugger is told of the exception at first and at second chance: only
  // the second is recorded.
  EXPECT_EQ(result.crashes, std::vector<DWORD>{0xE0004B4C});
  EXPECT_EQ(result.Texts(), std::vector<std::wstring>{L"crashing"});
}

TEST(ProcessRunTest, AMissingProgramIsNotStarted) {
  const RunResult result = RunProgram(L"\"" + BuildDir() + L"\\no-such-program.exe\"");
  EXPECT_FALSE(result.started);
  // Not ERROR_PATH_NOT_FOUND, because only the program is missing and not its folder.
  EXPECT_EQ(result.startError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace klp::test
