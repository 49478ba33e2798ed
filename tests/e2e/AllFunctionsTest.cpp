// Every script function of the host, called once by its global name from a
// packed installer's install script (scripts/all_functions.lua), each in a
// harmless way whose effect this test can see: files below a temp folder, a
// registry key under HKCU, recorder processes started for the purpose.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LogLines.h"
#include "RegistryRead.h"
#include "ScriptRun.h"
#include "TestInstallers.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

constexpr wchar_t kKey[] = L"Software\\KLPTest\\AllFunctions";
constexpr wchar_t kComFixtureKey[] = L"Software\\KLPTest\\ComServerFixture";

struct Expected {
  const wchar_t* name;
  std::wstring results;  // as the script shows them
  bool prefixOnly = false;
};

std::wstring RegText(const wchar_t* value) { return ReadRegString(HKEY_CURRENT_USER, kKey, value).value_or(L"(none)"); }

bool ComFixtureRegistered() { return ReadRegString(HKEY_CURRENT_USER, kComFixtureKey, L"Registered").has_value(); }

// The trace lines of the script's calls: "call <n> <name> <type> -> <results>".
std::vector<std::wstring> CallLines(const RunResult& run) {
  std::vector<std::wstring> calls;
  for (const std::wstring& text : run.Texts()) {
    if (text.rfind(L"qv call ", 0) == 0) calls.push_back(text.substr(3));
  }
  return calls;
}

TEST(AllFunctionsTest, EachFunctionIsAGlobalInTableOrderAndDoesWhatItSays) {
  TempDir out;
  const std::wstring recorder = FixturePath(L"recorder.exe");
  const std::wstring recorderLog = out / L"recorder.log";
  const std::wstring installer = BuildDir() + L"\\test-installers\\all_functions.exe";
  ASSERT_TRUE(SetEnvironmentVariableW(L"KLP_TEST_OUT", out.path().c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"KLP_E2E_FIXTURES", (BuildDir() + L"\\tests").c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"KLP_RECORDER_LOG", recorderLog.c_str()));

  // What the calls work on.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), 0);
  RegSetValueExW(key, L"before", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"set by the test"), 32);
  RegCloseKey(key);
  WriteFile(out / L"ex.txt", "x");
  WriteFile(out / L"later.txt", "x");
  CreateDirectoryW((out / L"unpacked").c_str(), nullptr);  // the destination must exist
  CreateDirectoryW((out / L"named").c_str(), nullptr);
  CreateDirectoryW((out / L"bypath").c_str(), nullptr);
  const std::wstring named = out / L"named\\klp_e2e_named.exe";
  const std::wstring byPath = out / L"bypath\\klp_e2e_path.exe";
  ASSERT_TRUE(CopyFileW(recorder.c_str(), named.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(recorder.c_str(), byPath.c_str(), FALSE));
  // They must outlive the install script's run up to the calls that end
  // them, which takes minutes on an emulated machine.
  const std::wstring sleep = L"--sleep=" + std::to_wstring(ScaledWait(60000));
  ChildProcess task(recorder, sleep);
  ChildProcess namedChild(named, sleep);
  ChildProcess pathChild(byPath, sleep);
  ASSERT_TRUE(task.started() && namedChild.started() && pathChild.started());
  ASSERT_TRUE(SetEnvironmentVariableW(L"KLP_E2E_TASK_PID", std::to_wstring(task.id()).c_str()));

  wchar_t desktop[MAX_PATH] = L"";
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop), S_OK);
  wchar_t temp[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, temp);
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  const std::wstring no = L"false";
  const std::wstring yes = L"true";

  // In the order the host publishes them.
  const std::vector<Expected> expected = {
      {L"Lua_UnCompress7z", yes},
      {L"Lua_RegSvr32", yes},
      {L"Lua_RegistDll", yes},
      {L"Lua_RegQuery", Quoted(L"set by the test")},
      {L"Lua_RegAdd", yes},
      {L"Lua_RegDel", yes},
      {L"Lua_CreateShortcut", yes},
      {L"Lua_CreateDirectory", yes},
      {L"Lua_CopyFile", yes},
      {L"Lua_MoveFile", yes},
      {L"Lua_RenameFile", yes},
      {L"Lua_DeleteFile", yes},
      {L"Lua_DeleteFileEx", yes},
      {L"Lua_Exec", yes},
      {L"Lua_ExplorerExec", yes},
      {L"Lua_TaskKill", yes},
      {L"Lua_SCM", yes},  // a service that is not installed needs nothing
      {L"Lua_RegVarByCSIDL", yes},
      {L"Lua_ExtractResource", yes},
      {L"Lua_GetOSVersion", std::to_wstring(LOBYTE(LOWORD(GetVersion())))},
      {L"Lua_Logout", L"nothing"},
      {L"Lua_MsgBox", std::to_wstring(IDOK)},
      {L"Lua_DelFileRecursive", L"nothing"},  // there was a folder to delete
      {L"Lua_DelFileRecursiveEx", yes},       // there was nothing
      {L"Lua_DeleteFileAfterReboot", yes},
      {L"Lua_IsWow64", wow64 ? yes : no},
      {L"Lua_GetProcessId", std::to_wstring(namedChild.id())},
      {L"Lua_ExitWindows", L"not called"},
      {L"Lua_GetModuleFileName", Quoted(installer)},
      {L"Lua_GetCommandLineArgv", L"{" + Quoted(installer) + L"," + Quoted(L"--klp-e2e") + L"}"},
      {L"Lua_EnablePrivilege", yes},
      {L"Lua_GetTempFileName", L"\"" + (out / L"klp"), true},
      {L"Lua_GetTempPath", Quoted(temp)},
      {L"Lua_ExpandEnv", Quoted(desktop)},
      {L"Lua_GetImagePathByPid", Quoted(named)},
      {L"Lua_GetDriverInstallPath", Quoted(Env(L"ProgramFiles") + L"\\")},
      {L"Lua_GetFileVersion", Quoted(L"2.70.65535.4")},
      {L"Lua_KillAllTaskByName", yes},
      {L"Lua_KillAllTaskByPath", yes},
      {L"Lua_PathFileExists", yes},
      {L"Lua_PathYetAnotherMakeUniqueName", L"\"" + (out / L"kept (2)"), true},
      {L"Lua_ShellExec", yes},
      {L"Lua_RunAsCurrentUserLevel", yes},
      {L"Lua_IsARM64", no},
      {L"Lua_InstallBegin", L"\"" + (out / L"cvt"), true},
      {L"Lua_InstallCommit", yes},
      {L"Lua_InstallEnd", yes},
      {L"Lua_InstallRecover", L"nil"},
  };

  const RunResult run = RunTestInstaller(L"all_functions", L"--klp-e2e");
  ExpectEndedWithZero(run);
  const std::vector<std::wstring> calls = CallLines(run);
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    const std::wstring head = L"call " + std::to_wstring(i + 1) + L" " + e.name + L" function -> ";
    const std::wstring line = head + e.results;
    if (e.prefixOnly) {
      EXPECT_EQ(calls[i].substr(0, line.size()), line);
    } else {
      EXPECT_EQ(calls[i], line);
    }
  }

  // What the calls left behind.
  EXPECT_EQ(ReadFile(out / L"kept.txt"), ReadFile(SourceDir() + L"\\tests\\e2e\\payload\\readme.txt"));
  EXPECT_FALSE(Exists(out / L"unpacked"));
  EXPECT_FALSE(Exists(out / L"made"));
  EXPECT_FALSE(Exists(out / L"ex.txt"));
  EXPECT_EQ(ReadFile(out / L"App.7z").substr(0, 6), std::string("7z\xBC\xAF\x27\x1C", 6));
  EXPECT_TRUE(Exists(out / L"app.lnk"));
  EXPECT_EQ(ReadFile(out / L"installed\\staged.txt"), "staged");
  EXPECT_EQ(RegText(L"before"), L"(none)");
  EXPECT_EQ(RegText(L"added"), L"by the script");
  // Lua_RegistDll does not wait for regsvr32 to unregister.
  WaitUntil([] { return !ComFixtureRegistered(); }, 10000);
  EXPECT_FALSE(ComFixtureRegistered());
  EXPECT_TRUE(task.WaitForExit(5000));
  EXPECT_TRUE(namedChild.WaitForExit(5000));
  EXPECT_TRUE(pathChild.WaitForExit(5000));
  // A silent run shows no box: it answers it as its default button says.
  EXPECT_TRUE(run.boxes.empty());
  const std::vector<AnsweredBox> answered = AnsweredBoxes(run);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].text, L"all functions");
  EXPECT_EQ(answered[0].caption, L"e2e");
  EXPECT_EQ(answered[0].answer, L"OK");
  for (const wchar_t* how : {L"exec", L"explorer", L"shell", L"as-user"}) {
    EXPECT_TRUE(WaitForLine(recorderLog, L"cmd=\"" + recorder + L"\" " + how)) << how;
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}

}  // namespace
}  // namespace klp::test
