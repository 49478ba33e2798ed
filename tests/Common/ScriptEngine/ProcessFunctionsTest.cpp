// Finding and ending processes: Lua_GetProcessId, Lua_GetImagePathByPid,
// Lua_TaskKill, Lua_KillAllTaskByName and Lua_KillAllTaskByPath against
// copies of the recorder fixture running under their own names.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "ChildProcess.h"
#include "DebugOutputRecorder.h"
#include "LogLines.h"
#include "ScriptRun.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

// A process id far beyond any that a fresh test prefix hands out.
const std::wstring kNoSuchProcess = L"2147483644";

// GetModuleFileNameW with a null module gives the full path of the running program, so there is a
// backslash for wcsrchr to find. The name is what follows the last one.
std::wstring OwnExecutableName() {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return wcsrchr(path, L'\\') + 1;
}

// Each test gets its own folder and its own list of running recorders. Copy makes a program with a
// name of its own, Start or StartWindow runs it, and children.clear() ends a round inside a test.
// Copies are made under separate names so that ending by name does not reach another test's
// processes.
class ProcessFunctionsTest : public ::testing::Test {
 protected:
  // The recorder copied to `relativePath` below the test folder.
  std::wstring Copy(const std::wstring& relativePath) {
    const std::wstring path = dir / relativePath;
    // This makes the last folder level only, so "A\\sub\\x.exe" needs "A" to be there first;
    // callers copy into A before A\sub. The result is not checked because the folder often exists
    // already.
    CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
    // FALSE allows overwriting, which loops that copy the same program again rely on. Windows
    // refuses it while that copy is running, so the children must be ended before the next round.
    EXPECT_TRUE(CopyFileW(FixturePath(L"recorder.exe").c_str(), path.c_str(), FALSE));
    return path;
  }
  // The reference stays good while more children are added, because the vector moves the pointers
  // and not the processes they own. It dangles after children.clear().
  ChildProcess& Start(const std::wstring& program, const std::wstring& arguments = L"--sleep=60000") {
    children.push_back(std::make_unique<ChildProcess>(program, arguments));
    EXPECT_TRUE(children.back()->started());
    return *children.back();
  }
  // A recorder with a window of that class, once the window is there.
  ChildProcess& StartWindow(const std::wstring& program, const std::wstring& className, const std::wstring& log,
                            const std::wstring& more) {
    ChildProcess& child = Start(program, L"--log=" + log + L" --window=" + className + L" " + more);
    // Waiting for the log line keeps a test from posting to a window that is not there yet. The
    // log must be new: a "window" line left from an earlier round would end the wait at once, so
    // loops delete the file first.
    EXPECT_TRUE(WaitForLine(log, L"window"));
    return child;
  }

  TempDir dir;
  std::vector<std::unique_ptr<ChildProcess>> children;  // ended first, before the folder goes
};

// A set makes the comparison independent of the order in which processes are listed. It also hides
// duplicates, so a caller that cares must compare the number of values as well.
std::set<double> Numbers(const std::vector<ScriptValue>& values) {
  std::set<double> numbers;
  for (const auto& value : values) numbers.insert(value.number);
  return numbers;
}

// With no instance the result is the single value -1; with two it is both ids, in whatever order.
// The script asks for KLP_GPID.exe while the file is klp_gpid.exe, so the match must ignore case.
TEST_F(ProcessFunctionsTest, GetProcessIdGivesEveryInstanceOrMinusOne) {
  const std::wstring program = Copy(L"klp_gpid.exe");
  for (size_t count : {0u, 1u, 2u}) {
    SCOPED_TRACE(count);
    // Recorders of the previous round would otherwise be found again: the round for two would see
    // three ids.
    children.clear();
    std::set<double> expected;
    for (size_t i = 0; i < count; ++i) expected.insert(Start(program).id());
    const auto values = RunScript("return Lua_GetProcessId('KLP_GPID.exe')");
    if (count == 0) expected.insert(-1);
    // An id returned twice would vanish in the set below; the count catches it.
    EXPECT_EQ(values.size(), expected.size());
    EXPECT_EQ(Numbers(values), expected);
  }
}

// Both calls put a wrong value first and the real one last. Reading the first argument would look
// for other.exe or process 12345 and miss the recorder.
TEST_F(ProcessFunctionsTest, GetProcessIdAndGetImagePathByPidReadTheLastArgument) {
  const std::wstring program = Copy(L"klp_last.exe");
  const DWORD id = Start(program).id();
  const std::wstring pid = std::to_wstring(id);
  EXPECT_EQ(Numbers(RunScript("return Lua_GetProcessId('other.exe', 'klp_last.exe')")), std::set<double>{double(id)});
  // Script variables are handed over as text, so tonumber makes this a call with a real number.
  // The next test passes the text itself, and both forms must work.
  const auto path = RunScript("return Lua_GetImagePathByPid(12345, tonumber(pid))", {{"pid", pid}});
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(_wcsicmp(path[0].text.c_str(), program.c_str()), 0) << path[0].text;
}

TEST_F(ProcessFunctionsTest, GetImagePathByPidGivesTheDrivePathOrNothing) {
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const auto own = RunScript("return Lua_GetImagePathByPid(pid)", {{"pid", std::to_wstring(GetCurrentProcessId())}});
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(_wcsicmp(own[0].text.c_str(), self), 0) << own[0].text;
  // For an id without a process the script returns no value at all, so the list is empty rather
  // than holding an empty text.
  EXPECT_TRUE(RunScript("return Lua_GetImagePathByPid(pid)", {{"pid", kNoSuchProcess}}).empty());
}

// A labelled script call whose expected result is true; the label names the row in a failure
// message.
struct TrueCase {
  const char* name;
  const char* call;
};

// Success means that the target is not running afterwards, so having nothing to end counts as
// true. Process id 0 is answered the same way.
TEST_F(ProcessFunctionsTest, TaskKillOfNothingRunningIsTrue) {
  const TrueCase cases[] = {
      {"a name that is not running", "return Lua_TaskKill('klp_not_running.exe')"},
      {"a process id that does not exist", "return Lua_TaskKill(tonumber(gone))"},
      {"process id 0", "return Lua_TaskKill(0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(RunForBoolean(c.call, {{"gone", kNoSuchProcess}}));
  }
}

TEST_F(ProcessFunctionsTest, TaskKillTakesAnIdANameOrDigitsOnlyText) {
  const std::wstring program = Copy(L"klp_tk.exe");
  const TrueCase cases[] = {
      {"number", "return Lua_TaskKill(tonumber(pid))"},
      {"digits-only text", "return Lua_TaskKill(pid)"},
      {"executable name", "return Lua_TaskKill('KLP_TK.EXE')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a new recorder because the row before ended its own. The exit code 9 is what
    // the recorder was told to return by itself, so the 0 expected below shows that it was
    // terminated from outside.
    ChildProcess& child = Start(program, L"--sleep=60000 --exit=9");
    EXPECT_TRUE(RunForBoolean(c.call, {{"pid", std::to_wstring(child.id())}}));
    // A wait of 0 only looks: the process must already be gone when Lua_TaskKill returns.
    ASSERT_TRUE(child.WaitForExit(0));
    EXPECT_EQ(child.ExitCode(), 0u);
  }
}

TEST_F(ProcessFunctionsTest, TaskKillPostsToTheWindowClassBeforeEndingTheProcess) {
  const std::wstring program = Copy(L"klp_tkw.exe");
  // The log shows message and parameters in hexadecimal. The second row passes 0x8001, 11 and
  // 4294967295, which appear as 8001, B and FFFFFFFF; the first passes no message and gets the
  // default one.
  struct Case {
    const char* call;
    const wchar_t* posted;
  } cases[] = {
      {"return Lua_TaskKill(tonumber(pid), 'KlpWatcher')", L"msg=112,F060,0"},
      {"return Lua_TaskKill(tonumber(pid), 'KlpWatcher', 0x8001, 11, 4294967295)", L"msg=8001,B,FFFFFFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // The window belongs to another process than the one ended, so what
    // reached it came from the class lookup alone.
    const std::wstring log = dir / L"watcher.log";
    // An old log would satisfy the wait for the window too early and add its own msg= line to the
    // count below.
    DeleteFileW(log.c_str());
    // The watcher ignores closing so that it outlives the message and can be seen running at the
    // end.
    ChildProcess& watcher = StartWindow(program, L"KlpWatcher", log, L"--ignore-close");
    ChildProcess& target = Start(program);
    EXPECT_TRUE(RunForBoolean(c.call, {{"pid", std::to_wstring(target.id())}}));
    EXPECT_TRUE(target.WaitForExit(0));
    EXPECT_TRUE(WaitForLine(log, c.posted));
    // Gives a second, unwanted message time to arrive; without the pause the count of exactly one
    // could pass too soon.
    Sleep(200);
    auto lines = ReadLogLines(log);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind(L"msg=", 0) == 0; }), 1);
    EXPECT_TRUE(watcher.Running());
    // A watcher left over would give the next round two windows of the same class, and the lookup
    // could pick the old one.
    children.clear();
  }
}

TEST_F(ProcessFunctionsTest, TaskKillLetsAProgramCloseItselfAndTerminatesOneThatDoesNot) {
  const std::wstring program = Copy(L"klp_close.exe");
  // Both recorders would return 7 if they ended by themselves. Code 7 therefore proves a voluntary
  // exit and 0 a termination. The minimum of 2900 ms matters for the second row alone, since any
  // run meets a minimum of 0.
  struct Case {
    const char* name;
    const wchar_t* more;
    DWORD exitCode;
    ULONGLONG minimumMs;
  } cases[] = {
      {"closes when asked: its own exit code", L"--exit=7", 7, 0},
      {"ignores closing: terminated after the grace time", L"--exit=7 --ignore-close", 0, 2900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring log = dir / L"close.log";
    DeleteFileW(log.c_str());
    ChildProcess& child = StartWindow(program, L"KlpCloseMe", log, c.more);
    // The clock starts once the window is up, so the recorder's start-up time cannot pass for
    // grace time.
    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(RunForBoolean("return Lua_TaskKill(tonumber(pid))", {{"pid", std::to_wstring(child.id())}}));
    EXPECT_GE(GetTickCount64() - start, c.minimumMs);
    ASSERT_TRUE(child.WaitForExit(0));
    EXPECT_EQ(child.ExitCode(), c.exitCode);
    const auto lines = ReadLogLines(log);
    // Checked for both rows: the recorder that ignores closing must have been asked before it was
    // terminated.
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"msg=112,F060,0"), lines.end());
    children.clear();
  }
}

TEST_F(ProcessFunctionsTest, KillAllTaskByNameEndsEveryCopyButNeverTheInstaller) {
  const std::wstring ownName = OwnExecutableName();
  // With this name the test process itself matches the search, so the name cannot tell it from the
  // copies. Were it not left out, the call would end the test run.
  const std::wstring program = Copy(ownName);  // the recorder under the installer's own name
  ChildProcess& first = Start(program);
  // The second copy has a window and refuses to close, so the call has to go on to terminate it
  // instead of stopping at the request.
  ChildProcess& second = Start(program, L"--window=KlpStubborn --ignore-close --log=" + (dir / L"stubborn.log"));
  ASSERT_TRUE(WaitForLine(dir / L"stubborn.log", L"window"));
  EXPECT_TRUE(RunForBoolean("return Lua_KillAllTaskByName(name)", {{"name", ownName}}));
  // Unlike the Lua_TaskKill tests, this allows up to five seconds for the exit to show after the
  // call has returned.
  EXPECT_TRUE(first.WaitForExit(5000));
  EXPECT_TRUE(second.WaitForExit(5000));
  // Still here to say so.
  EXPECT_TRUE(RunForBoolean("return Lua_KillAllTaskByName('klp_not_running.exe')"));
}

// The ways a script names the same folder.
struct FolderCall {
  const char* name;
  const char* call;
};

// With a folder, only the program that is that folder's file of the name:
// not one in a folder whose name starts with the same text, nor one below.
TEST_F(ProcessFunctionsTest, KillAllTaskByNameWithAFolderEndsOnlyThatFoldersProgram) {
  // Set in this process, where the script runs too, so the function sees it when it expands
  // %KLP_KILL_DIR%.
  SetEnvironmentVariableW(L"KLP_KILL_DIR", dir.path().c_str());
  // Backslashes are escaped twice: '\\\\' here is '\\' to Lua, which is one backslash in the path.
  const FolderCall cases[] = {
      {"folder as given", "return Lua_KillAllTaskByName('klp_named.exe', folder)"},
      {"other case, trailing backslash", "return Lua_KillAllTaskByName('KLP_NAMED.EXE', string.upper(folder) .. '\\\\')"},
      {"variables expanded", "return Lua_KillAllTaskByName('klp_named.exe', '%KLP_KILL_DIR%\\\\A')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A comes before A\sub because Copy creates one folder level at a time.
    ChildProcess& inA = Start(Copy(L"A\\klp_named.exe"));
    ChildProcess& below = Start(Copy(L"A\\sub\\klp_named.exe"));
    ChildProcess& inAB = Start(Copy(L"AB\\klp_named.exe"));
    EXPECT_TRUE(RunForBoolean(c.call, {{"folder", dir / L"A"}}));
    EXPECT_TRUE(inA.WaitForExit(5000));
    EXPECT_TRUE(below.Running());
    EXPECT_TRUE(inAB.Running());
    // Ends the two survivors as well; their files could not be overwritten in the next round while
    // they run.
    children.clear();
  }
}

// A folder is a path: C:\A takes in C:\A\sub, never C:\AB.
TEST_F(ProcessFunctionsTest, KillAllTaskByPathEndsWhatRunsInsideTheFolder) {
  SetEnvironmentVariableW(L"KLP_KILL_DIR", dir.path().c_str());
  const FolderCall cases[] = {
      {"folder as given", "return Lua_KillAllTaskByPath(folder)"},
      {"other case, trailing backslash", "return Lua_KillAllTaskByPath(string.upper(folder) .. '\\\\')"},
      {"variables expanded", "return Lua_KillAllTaskByPath('%KLP_KILL_DIR%\\\\A')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess& inA = Start(Copy(L"A\\klp_path.exe"));
    ChildProcess& below = Start(Copy(L"A\\sub\\klp_path.exe"));
    // AB begins with the same letter as A, so a plain text-prefix comparison would wrongly end
    // this one. B has no such likeness.
    ChildProcess& inAB = Start(Copy(L"AB\\klp_path.exe"));
    ChildProcess& inB = Start(Copy(L"B\\klp_path.exe"));
    EXPECT_TRUE(RunForBoolean(c.call, {{"folder", dir / L"A"}}));
    EXPECT_TRUE(inA.WaitForExit(5000));
    EXPECT_TRUE(below.WaitForExit(5000));
    EXPECT_TRUE(inAB.Running());
    EXPECT_TRUE(inB.Running());
    children.clear();
  }
}

// A drive root, or a folder that is or holds one of the system's shared
// folders, is no product's own: the functions end nothing there and say so,
// even for a program of the name that runs right in it.
TEST_F(ProcessFunctionsTest, DriveRootsAndSharedSystemFoldersAreRefused) {
  wchar_t windows[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  wchar_t system[MAX_PATH] = L"";
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring profile = ShellFolder(CSIDL_PROFILE);
  std::wstring upperWindows = windows;
  // Works in place: the length stays the same and data() is null-terminated.
  CharUpperW(upperWindows.data());
  // `given` is the text the script passes, `runsIn` the folder the recorder is started from. They
  // differ where the spelling is under test: the Windows folder is passed in capitals with a
  // trailing backslash. The last row cuts the profile at its last backslash, so C:\Users\name
  // becomes C:\Users, a folder that holds a shared one.
  const struct {
    const char* name;
    std::wstring given;
    std::wstring runsIn;
  } cases[] = {
      {"drive root", L"C:\\", L"C:\\"},
      {"Windows folder, other case and trailing backslash", upperWindows + L"\\", windows},
      {"system folder", system, system},
      {"program files", ShellFolder(CSIDL_PROGRAM_FILES), ShellFolder(CSIDL_PROGRAM_FILES)},
      {"the user's profile", profile, profile},
      {"the user's roaming data", ShellFolder(CSIDL_APPDATA), ShellFolder(CSIDL_APPDATA)},
      {"the folder of the profiles", profile.substr(0, profile.rfind(L'\\')), profile.substr(0, profile.rfind(L'\\'))},
  };
  const struct {
    const wchar_t* function;
    const char* script;
  } calls[] = {
      {L"Lua_KillAllTaskByName", "return Lua_KillAllTaskByName('klp_shared.exe', folder)"},
      {L"Lua_KillAllTaskByPath", "return Lua_KillAllTaskByPath(folder)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A drive root already ends in a backslash; the other folders need one before the file name.
    const std::wstring program = c.runsIn + (c.runsIn.back() == L'\\' ? L"" : L"\\") + L"klp_shared.exe";
    // Writing to these folders takes administrator rights. Without them the test stops here, since
    // there would be no program to run.
    ASSERT_TRUE(CopyFileW(FixturePath(L"recorder.exe").c_str(), program.c_str(), FALSE));
    ChildProcess& child = Start(program);
    for (const auto& call : calls) {
      SCOPED_TRACE(call.script);
      // A new recorder for each call, so the message of the first function cannot stand in for
      // that of the second.
      DebugOutputRecorder debug;
      EXPECT_FALSE(RunForBoolean(call.script, {{"folder", c.given}}));
      // The message repeats the folder as the script gave it, capitals and trailing backslash
      // included.
      EXPECT_TRUE(debug.Contains(L"qv " + std::wstring(call.function) + L": " + c.given +
                                 L" is a drive root or a shared system folder: nothing is ended\r\n"));
    }
    EXPECT_TRUE(child.Running());
    children.clear();
    // These copies lie outside the test folder and are not removed with it. The children go first
    // because Windows does not delete the file of a running program.
    DeleteFileW(program.c_str());
  }
}

TEST_F(ProcessFunctionsTest, KillAllTaskByPathNeedsAnExistingFolder) {
  const std::wstring program = Copy(L"A\\klp_path.exe");
  ChildProcess& child = Start(program);
  // The second path exists but is a file, and it is the very program that is running. It must be
  // refused as not being a folder, and not ended as a match.
  for (const std::wstring& folder : {dir / L"missing", program}) {
    EXPECT_FALSE(RunForBoolean("return Lua_KillAllTaskByPath(folder)", {{"folder", folder}}));
  }
  EXPECT_TRUE(child.Running());
}

}  // namespace
}  // namespace klp::test
