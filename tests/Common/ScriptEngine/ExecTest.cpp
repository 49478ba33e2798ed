// Lua_Exec, Lua_ExplorerExec, Lua_RunAsCurrentUserLevel and Lua_ShellExec,
// starting the recorder fixture for real. The test prefix's explorer.exe
// logs its command line to C:\klp-explorer.log before it starts the program.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "ChildProcess.h"
#include "DebugOutputRecorder.h"
#include "LogLines.h"
#include "MessageBoxDriver.h"
#include "ScriptRun.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

constexpr wchar_t kExplorerLog[] = L"C:\\klp-explorer.log";
// TearDown ends processes by this name, so the recorder's copy has a name of its own and a process
// called recorder.exe is left alone.
constexpr wchar_t kProgramName[] = L"klp_exec_rec.exe";

// How the explorer stand-in sees itself started: the Windows folder's
// explorer.exe by its full path, never a bare name that the installer's own
// or current folder could answer.
std::wstring Explorer() {
  wchar_t windows[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  return L"\"" + std::wstring(windows) + L"\\explorer.exe\"";
}

// Compares whole lines, so "show=1" is not satisfied by a "show=10".
bool Has(const std::vector<std::wstring>& lines, const std::wstring& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The path must be given as the function prints it: expanded for Lua_Exec, as passed for
// Lua_RunAsCurrentUserLevel.
std::wstring NotExistsLine(const wchar_t* function, const std::wstring& path) {
  return std::wstring(L"qv Fun:") + function + L", Description:" + path + L" it's not exists!\r\n";
}

class ExecTest : public ::testing::Test {
 protected:
  // The variables are set in this process because the programs it starts inherit them; they must
  // be in place before the first start. The explorer log has a fixed path outside dir, so one left
  // by an earlier test is deleted here.
  void SetUp() override {
    CreateDirectoryW(bin.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(FixturePath(L"recorder.exe").c_str(), program.c_str(), FALSE));
    SetEnvironmentVariableW(L"KLP_RECORDER_LOG", log.c_str());
    SetEnvironmentVariableW(L"KLP_EXEC_DIR", bin.c_str());
    DeleteFileW(kExplorerLog);
  }
  // Runs before dir is destroyed. A recorder still asleep would keep its program file in use, and
  // Windows does not delete a running program.
  void TearDown() override { EndProcessesNamed(kProgramName); }

  // The recorder's lines once it has ended.
  std::vector<std::wstring> RecordedRun() {
    // EXPECT, since ASSERT cannot be used in a function that returns a value; after a timeout the
    // caller still gets the lines written so far.
    EXPECT_TRUE(WaitForLine(log, L"end"));
    return ReadLogLines(log);
  }

  // Members are initialized in the order they are declared: dir comes before bin and log, and bin
  // before program.
  TempDir dir;
  const std::wstring bin = dir / L"bin";
  const std::wstring program = bin + L"\\" + kProgramName;
  const std::wstring log = dir / L"recorder.log";
};

struct ShowCase {
  const char* call;
  int show;
};

TEST_F(ExecTest, StartsTheProgramInItsFolderWithTheShowCommand) {
  // The sixth argument is the show command. It may be a number or numeric text, so '3' gives
  // show=3; left out or not numeric, it falls back to 1.
  const ShowCase cases[] = {
      {"return Lua_Exec(p, '', 'a \"b c\"')", 1},
      {"return Lua_Exec(p, 'open', 'a \"b c\"', false, false, 7)", 7},
      {"return Lua_Exec(p, nil, 'a \"b c\"', nil, nil, '3')", 3},
      {"return Lua_Exec(p, '', 'a \"b c\"', nil, nil, 'not a number')", 1},
      {"return Lua_Exec('%KLP_EXEC_DIR%\\\\klp_exec_rec.exe', '', 'a \"b c\"')", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // Without this the "end" line of the previous case would satisfy the wait at once, and the old
    // run's lines would be checked.
    DeleteFileW(log.c_str());
    EXPECT_TRUE(RunForBoolean(c.call, {{"p", program}}));
    const auto lines = RecordedRun();
    EXPECT_TRUE(Has(lines, L"cmd=\"" + program + L"\" a \"b c\""));
    EXPECT_TRUE(Has(lines, L"cwd=" + bin));
    EXPECT_TRUE(Has(lines, L"show=" + std::to_wstring(c.show)));
  }
}

TEST_F(ExecTest, WaitRunsHiddenAndReturnsAfterTheProgramEnded) {
  const ULONGLONG start = GetTickCount64();
  // The fourth argument asks for the wait, and the number 1 is as good as true. Waiting overrides
  // the show command: 5 is passed, but the program sees 0.
  EXPECT_TRUE(RunForBoolean("return Lua_Exec(p, 'edit', '--sleep=1500', 1, false, 5)", {{"p", program}}));
  // 100 ms less than the recorder's sleep, because the tick count advances in coarse steps.
  EXPECT_GE(GetTickCount64() - start, 1400u);
  const auto lines = ReadLogLines(log);  // no waiting here: the program has ended
  EXPECT_TRUE(Has(lines, L"end"));
  EXPECT_TRUE(Has(lines, L"show=0"));
  EXPECT_TRUE(Has(lines, L"cwd=" + bin));
}

struct MissingCase {
  const char* verb;
  bool result;
};

TEST_F(ExecTest, MissingProgramIsFalseExceptForUnpinning) {
  // Unpinning a program that is gone counts as done: true, with no trace line. Pinning or starting
  // it is false and leaves one line with the expanded path. The verb's case does not matter, as
  // STARTUNPIN shows.
  const MissingCase cases[] = {
      {"Taskbarunpin", true}, {"STARTUNPIN", true}, {"Taskbarpin", false}, {"Startpin", false}, {"", false},
  };
  const std::wstring missing = bin + L"\\gone.exe";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb);
    DebugOutputRecorder debug;
    EXPECT_EQ(RunForBoolean("return Lua_Exec('%KLP_EXEC_DIR%\\\\gone.exe', verb, 'x')", {{"verb", Utf8ToWide(c.verb)}}),
              c.result);
    const auto expected = c.result ? std::vector<std::wstring>{} : std::vector<std::wstring>{NotExistsLine(L"Lua_Exec", missing)};
    EXPECT_EQ(debug.Lines(), expected);
  }
}

TEST_F(ExecTest, PinVerbsAreTrueEvenWhenTheShellRejectsThem) {
  const std::wstring document = dir / L"notes.klpnone";  // a type no program opens
  WriteFile(document, "x");
  MessageBoxDriver errors(Always(IDOK));  // the shell's own error boxes
  for (const char* verb : {"Taskbarpin", "taskbarPIN", "Startpin", "Startunpin", "TASKBARUNPIN"}) {
    SCOPED_TRACE(verb);
    EXPECT_TRUE(RunForBoolean(std::string("return Lua_Exec(d, '") + verb + "')", {{"d", document}}));
  }
  // A pin verb must match as a whole; one that merely begins like Taskbarpin gets the shell's real
  // answer.
  EXPECT_FALSE(RunForBoolean("return Lua_Exec(d, 'Taskbarpinned')", {{"d", document}}));
}

TEST_F(ExecTest, UrlTargetIsNeitherCheckedNorGivenParameters) {
  // Registers klptest: as a URL scheme whose handler is the recorder, with the address in place of
  // %1, so the recorded command line shows exactly what reached the handler.
  UniqueRegKey command;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"klptest\\shell\\open\\command", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, command.receive(), nullptr),
            ERROR_SUCCESS);
  const std::wstring handler = L"\"" + program + L"\" \"%1\"";
  // The size is in bytes and includes the terminating null, as REG_SZ data requires.
  RegSetValueExW(command.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(handler.c_str()),
                 static_cast<DWORD>((handler.size() + 1) * sizeof(wchar_t)));
  UniqueRegKey scheme;
  RegOpenKeyExW(HKEY_CLASSES_ROOT, L"klptest", 0, KEY_ALL_ACCESS, scheme.receive());
  // The presence of this value is what makes the shell take the key for a URL scheme.
  RegSetValueExW(scheme.get(), L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));

  EXPECT_TRUE(RunForBoolean("return Lua_Exec('klptest:open-page', '', '--dropped')"));
  EXPECT_TRUE(Has(RecordedRun(), L"cmd=\"" + program + L"\" \"klptest:open-page\""));

  DeleteFileW(log.c_str());
  EXPECT_TRUE(RunForBoolean("return Lua_Exec('klptest:via-explorer', '', '--dropped', false, true)"));
  // The parameters are dropped here too, but their place in the explorer command remains as an
  // empty pair of quotes.
  EXPECT_EQ(ReadLogLines(kExplorerLog), std::vector<std::wstring>{Explorer() + L" \"klptest:via-explorer\" \"\""});
  EXPECT_TRUE(Has(RecordedRun(), L"cmd=\"" + program + L"\" \"klptest:via-explorer\""));
}

TEST_F(ExecTest, ThroughExplorerIssuesTheQuotedCommandAndTheProgramStarts) {
  EXPECT_TRUE(RunForBoolean("return Lua_Exec('%KLP_EXEC_DIR%\\\\klp_exec_rec.exe', 'runas', 'a b', true, true)"));
  // Read without a wait, so the line must be there when the call returns. Neither the verb nor the
  // wait flag shows in the command.
  EXPECT_EQ(ReadLogLines(kExplorerLog), std::vector<std::wstring>{Explorer() + L" \"" + program + L"\" \"a b\""});
  // The quotes around "a b" only hold it together as one argument for explorer.exe; the program
  // gets the text without them.
  EXPECT_TRUE(Has(RecordedRun(), L"cmd=\"" + program + L"\" a b"));
}

struct ExplorerExecCase {
  const char* name;
  std::wstring program;
  std::wstring parameters;
  bool starts;
};

TEST_F(ExecTest, ExplorerExecPassesBothTextsAsTheyAre) {
  const ExplorerExecCase cases[] = {
      {"program and parameters", program, L"x y", true},
      {"variables stay unexpanded", L"%KLP_EXEC_DIR%\\klp_exec_rec.exe", L"%KLP_EXEC_DIR%", false},
      {"a missing program is not checked", L"C:\\missing\\nothing.exe", L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(kExplorerLog);
    DeleteFileW(log.c_str());
    EXPECT_TRUE(RunForBoolean("return Lua_ExplorerExec(p, a)", {{"p", c.program}, {"a", c.parameters}}));
    EXPECT_EQ(ReadLogLines(kExplorerLog),
              std::vector<std::wstring>{Explorer() + L" \"" + c.program + L"\" \"" + c.parameters + L"\""});
    if (c.starts) EXPECT_TRUE(Has(RecordedRun(), L"cmd=\"" + c.program + L"\" " + c.parameters));
  }
}

TEST_F(ExecTest, RunAsCurrentUserLevelOpensTheProgramThroughExplorer) {
  EXPECT_TRUE(RunForBoolean("return Lua_RunAsCurrentUserLevel(p, 'a b')", {{"p", program}}));
  // The shell does not wait for explorer.exe; the program's end shows that
  // explorer.exe has come and gone.
  EXPECT_TRUE(Has(RecordedRun(), L"cmd=\"" + program + L"\" a b"));
  const auto lines = ReadLogLines(kExplorerLog);
  ASSERT_EQ(lines.size(), 1u);
  int argc = 0;
  // Splitting isolates the program part whether or not it was quoted; only its ending is compared,
  // without regard to case.
  wchar_t** argv = CommandLineToArgvW(lines[0].c_str(), &argc);
  ASSERT_GE(argc, 1);
  // Copied before LocalFree, which releases the strings along with the array.
  const std::wstring shown = argv[0];
  LocalFree(argv);
  // 13 is the length of "\explorer.exe", backslash included, so a name that merely ends in
  // explorer.exe does not pass.
  EXPECT_EQ(_wcsicmp(shown.substr(shown.size() - 13).c_str(), L"\\explorer.exe"), 0) << shown;
  // Compared with the raw end of the line, because splitting would have removed the quotes that
  // matter here.
  const std::wstring arguments = L" \"" + program + L"\" \"a b\"";
  EXPECT_EQ(lines[0].substr(lines[0].size() - arguments.size()), arguments);
}

TEST_F(ExecTest, RunAsCurrentUserLevelNeedsAnExistingProgramAndExpandsNothing) {
  // The second path would name the existing recorder if it were expanded, so its failure shows
  // that the text is used as given.
  for (const std::wstring& missing : {bin + L"\\gone.exe", std::wstring(L"%KLP_EXEC_DIR%\\klp_exec_rec.exe")}) {
    SCOPED_TRACE(WideToUtf8(missing));
    DebugOutputRecorder debug;
    EXPECT_FALSE(RunForBoolean("return Lua_RunAsCurrentUserLevel(p, 'a b')", {{"p", missing}}));
    EXPECT_EQ(debug.Lines(), std::vector<std::wstring>{NotExistsLine(L"Lua_RunAsCurrentUserLevel", missing)});
    EXPECT_FALSE(Exists(kExplorerLog));
  }
}

// A web page opens through explorer.exe with its address as the only
// argument. Anything that could end the quoted argument, or another kind
// of address, is no page: it must name a program that exists.
TEST_F(ExecTest, RunAsCurrentUserLevelOpensAWebPageAsExplorersOnlyArgument) {
  const struct {
    const char* name;
    std::wstring address;
    bool opened;
  } cases[] = {
      {"http", L"http://www.corvo.example/expand/xp?from=7.0.6.18", true},
      {"https in capitals, with commas", L"HTTPS://corvo.example/a,b?c=1,2", true},
      {"a quote ends the argument", L"http://corvo.example/\" /select,C:\\Windows\\notepad.exe", false},
      {"a blank", L"http://corvo.example/a /root,C:\\", false},
      {"an explorer switch", L"/select,C:\\Windows\\notepad.exe", false},
      {"another scheme", L"file:///C:/Windows/notepad.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Refused cases follow opened ones, and a log left from those would make the check for no log
    // fail.
    DeleteFileW(kExplorerLog);
    EXPECT_EQ(RunForBoolean("return Lua_RunAsCurrentUserLevel(address)", {{"address", c.address}}), c.opened);
    if (c.opened) {
      EXPECT_EQ(ReadLogLines(kExplorerLog), std::vector<std::wstring>{Explorer() + L" \"" + c.address + L"\""});
    } else {
      EXPECT_FALSE(Exists(kExplorerLog));
    }
  }
}

TEST_F(ExecTest, ShellExecStartsHiddenWithoutWaiting) {
  EXPECT_TRUE(RunForBoolean("return Lua_ShellExec(p, '--sleep=5000')", {{"p", program}}));
  // The recorder sleeps for five seconds, so seeing show=0 but no "end" proves the call came back
  // while the program was still running. TearDown ends it.
  EXPECT_TRUE(WaitForLine(log, L"show=0"));
  EXPECT_FALSE(Has(ReadLogLines(log), L"end"));

  MessageBoxDriver errors(Always(IDOK));  // the shell's own error box
  EXPECT_FALSE(RunForBoolean("return Lua_ShellExec(p, '')", {{"p", bin + L"\\gone.exe"}}));
}

}  // namespace
}  // namespace klp::test
