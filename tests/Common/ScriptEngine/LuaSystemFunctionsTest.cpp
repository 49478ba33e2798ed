// The system query script functions on the test bed: a 64-bit process on
// x86_64 Wine whose prefix reports Windows 7, with fixed drives C: and Z:.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "DebugOutputRecorder.h"
#include "KLPScriptEngine.h"
#include "ScriptRun.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {
namespace {

using Lines = std::vector<std::wstring>;

const wchar_t kSource[] = L"installer/src/Common/ScriptEngine/LuaSystemFunctions.cpp";

std::wstring OwnPath() {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::wstring FixturePath() {
  const std::wstring own = OwnPath();
  return own.substr(0, own.rfind(L'\\')) + L"\\klp_version_fixture.dll";
}

// The three lines after a failed call: the message with the source file, a
// line number and the error code (any code when none is expected).
void ExpectFailureLines(const Lines& lines, size_t first, const std::wstring& message,
                        std::optional<unsigned> error) {
  ASSERT_GE(lines.size(), first + 3);
  EXPECT_EQ(lines[first], L"qv " + message + L"qv file:" + kSource + L"\r\n");
  const std::wstring line = lines[first + 1];
  const std::wstring head = L"qv " + message + L"qv line:";
  ASSERT_EQ(line.rfind(head, 0), 0u) << line;
  EXPECT_GT(std::wcstol(line.c_str() + head.size(), nullptr, 10), 0) << line;
  const std::wstring errorHead = L"qv " + message + L"qv err:";
  EXPECT_EQ(lines[first + 2].rfind(errorHead, 0), 0u) << lines[first + 2];
  if (error) EXPECT_EQ(lines[first + 2], errorHead + std::to_wstring(*error) + L"\r\n");
}

class SystemFunctionsTest : public ::testing::Test {
 protected:
  DebugOutputRecorder recorder;
};

// IsWow64 is true for the shipped 32-bit build on 64-bit Windows, false for
// it on 32-bit Windows and for the 64-bit build. The test machines run
// Windows 7 on x86.
TEST_F(SystemFunctionsTest, TellsTheWindowsVersionAndArchitecture) {
  const bool thirtyTwoBitBuild = sizeof(void*) == 4;
  const bool sixtyFourBitWindows = !Env(L"ProgramFiles(x86)").empty();
  EXPECT_EQ(Call("Lua_GetOSVersion(), Lua_IsWow64(), Lua_IsARM64()"),
            thirtyTwoBitBuild && sixtyFourBitWindows ? L"6, true, false" : L"6, false, false");
}

// --- environment ----------------------------------------------------------

struct ExpandCase {
  const char* call;
  const char* shown;
};

class ExpandEnvTest : public SystemFunctionsTest, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandEnvTest, ExpandsTheLastArgument) {
  SetEnvironmentVariableW(L"KLP_A", L"alpha");
  SetEnvironmentVariableW(L"KLP_B", L"beta");
  EXPECT_EQ(Call(GetParam().call), Utf8ToWide(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Calls, ExpandEnvTest,
                         ::testing::Values(ExpandCase{"Lua_ExpandEnv('%KLP_A%\\\\x')", "\"alpha\\x\""},
                                           ExpandCase{"Lua_ExpandEnv('%KLP_A%', '%KLP_B%')", "\"beta\""},
                                           ExpandCase{"Lua_ExpandEnv('%KLP_NOPE%')", "\"%KLP_NOPE%\""},
                                           ExpandCase{"Lua_ExpandEnv(12)", "\"12\""},
                                           ExpandCase{"Lua_ExpandEnv('%KLP_A%', io.stdout)", "\"\""},
                                           ExpandCase{"Lua_ExpandEnv()", "\"\""}));

TEST_F(SystemFunctionsTest, AVariableSetToASpecialFolderReachesLaterPathArguments) {
  wchar_t desktop[MAX_PATH] = L"";
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
  EXPECT_EQ(Call("Lua_RegVarByCSIDL('KLP_DESKTOP', '16')"), L"true");  // a numeric text is a number
  EXPECT_EQ(Env(L"KLP_DESKTOP"), desktop);
  EXPECT_EQ(Call("Lua_ExpandEnv('%KLP_DESKTOP%\\\\a.txt')"), Quoted(std::wstring(desktop) + L"\\a.txt"));
  EXPECT_TRUE(recorder.Lines().empty());
}

TEST_F(SystemFunctionsTest, RegVarByCsidlTellsWhichStepFailed) {
  SetEnvironmentVariableW(L"KLP_UNTOUCHED", L"same");
  EXPECT_EQ(Call("Lua_RegVarByCSIDL('KLP_UNTOUCHED', 30583)"), L"false");  // no such folder
  EXPECT_EQ(Env(L"KLP_UNTOUCHED"), L"same");
  const Lines unknownFolder = recorder.Lines();
  ASSERT_EQ(unknownFolder.size(), 4u);
  EXPECT_EQ(unknownFolder[0], L"qv SHGetSpecialFolderPathW csidl=30583 failed!\r\n");
  ExpectFailureLines(unknownFolder, 1, L"", std::nullopt);  // the bare tails

  recorder.Clear();
  EXPECT_EQ(Call("Lua_RegVarByCSIDL('', 16)"), L"false");  // no variable name
  const Lines noName = recorder.Lines();
  ASSERT_EQ(noName.size(), 3u);
  ExpectFailureLines(noName, 0, L"SetEnvironmentVariableW failed!", ERROR_INVALID_PARAMETER);
}

// --- install drive ----------------------------------------------------------

std::vector<std::wstring> FixedDrives() {
  std::vector<std::wstring> drives;
  for (const wchar_t* root : {L"C:", L"D:", L"Z:"}) {
    if (GetDriveTypeW(root) == DRIVE_FIXED) drives.push_back(root);
  }
  return drives;
}

class DriverInstallPathTest : public SystemFunctionsTest {
 protected:
  const std::wstring saved = Env(L"ProgramFiles");
};

// Wine maps Z: to the Unix root and calls it a fixed drive; a program-files
// folder of the same name there stands for one on a second disk.
TEST_F(DriverInstallPathTest, PrefersTheSameFolderOnALaterFixedDrive) {
  ASSERT_EQ(FixedDrives(), (std::vector<std::wstring>{L"C:", L"Z:"}));
  std::wstring run = Env(L"KLP_WINE_RUN");  // a Unix folder removed after the run
  if (run.empty()) GTEST_SKIP() << "needs tests/wine-run";
  for (wchar_t& c : run) {
    if (c == L'/') c = L'\\';
  }
  ASSERT_TRUE(CreateDirectoryW((L"Z:" + run + L"\\Programs").c_str(), nullptr));
  ScopedEnv programFiles(L"ProgramFiles", (L"C:" + run + L"\\Programs").c_str());
  EXPECT_EQ(Call("Lua_GetDriverInstallPath()"), Quoted(L"Z:" + run + L"\\Programs\\"));
}

TEST_F(DriverInstallPathTest, KeepsTheSystemFolderWhenNoLaterDriveHasIt) {
  {
    ScopedEnv programFiles(L"ProgramFiles", L"C:\\Klp Only On C");
    EXPECT_EQ(Call("Lua_GetDriverInstallPath()"), Quoted(L"C:\\Klp Only On C\\"));
  }
  EXPECT_EQ(Call("Lua_GetDriverInstallPath()"), Quoted(saved + L"\\"));
}

// --- files and modules -------------------------------------------------------

struct VersionCase {
  const char* file;  // a Lua expression
  const wchar_t* shown;
};

class FileVersionTest : public SystemFunctionsTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(FileVersionTest, GivesTheFileVersionOrNothing) {
  TempDir dir;
  WriteFile(dir / L"plain.txt", "not a program");
  const std::wstring fixture = FixturePath();
  KLPScriptEngine::Instance().SetGlobalString("fixture", fixture);
  KLPScriptEngine::Instance().SetGlobalString("own", OwnPath());
  KLPScriptEngine::Instance().SetGlobalString("plain", dir / L"plain.txt");
  SetEnvironmentVariableW(L"KLP_FIXTURE", fixture.c_str());
  EXPECT_EQ(Call(std::string("Lua_GetFileVersion(") + GetParam().file + ")"), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Files, FileVersionTest,
                         ::testing::Values(VersionCase{"fixture", L"\"2.70.65535.4\""},
                                           VersionCase{"own", L"\"\""},  // a program without the resource
                                           VersionCase{"plain", L"\"\""},
                                           VersionCase{"fixture .. '.missing'", L"\"\""},
                                           VersionCase{"'%KLP_FIXTURE%'", L"\"\""}));  // a text, not expanded

TEST_F(SystemFunctionsTest, ModuleFileNameOfAModuleNotLoadedIsTheProgramItself) {
  const std::wstring own = Quoted(OwnPath());
  EXPECT_EQ(Call("Lua_GetModuleFileName()"), own);
  EXPECT_EQ(Call("Lua_GetModuleFileName('klp_not_loaded.dll')"), own);
  EXPECT_EQ(Call("Lua_GetModuleFileName(nil)"), own);

  const HMODULE fixture = LoadLibraryW(FixturePath().c_str());
  ASSERT_NE(fixture, nullptr);
  EXPECT_EQ(Call("Lua_GetModuleFileName('klp_version_fixture.dll')"), Quoted(FixturePath()));
  FreeLibrary(fixture);
  const std::wstring kernel = Call("Lua_GetModuleFileName('KERNEL32')");
  EXPECT_EQ(_wcsicmp(kernel.c_str(), L"\"C:\\windows\\system32\\kernel32.dll\""), 0) << kernel;
}

// A folder tree deeper than MAX_PATH, made and removed through "\\?\"
// paths: the shell's recursive delete (TempDir's) cannot take such a tree,
// and Wine's then deletes in the current folder instead.
class DeepFolder {
 public:
  explicit DeepFolder(const std::wstring& root) : path_(L"\\\\?\\" + root) {}
  ~DeepFolder() {
    if (!file_.empty()) DeleteFileW(file_.c_str());
    for (; !levels_.empty(); levels_.pop_back()) RemoveDirectoryW(levels_.back().c_str());
  }
  bool Grow(const std::wstring& name) {
    path_ += L"\\" + name;
    if (!CreateDirectoryW(path_.c_str(), nullptr)) return false;
    levels_.push_back(path_);
    return true;
  }
  bool CopyIn(const std::wstring& source, const std::wstring& name) {
    file_ = path_ + L"\\" + name;
    return CopyFileW(source.c_str(), file_.c_str(), FALSE);
  }
  const std::wstring& file() const { return file_; }

 private:
  std::wstring path_;
  std::vector<std::wstring> levels_;
  std::wstring file_;
};

// A library in a folder deeper than MAX_PATH: its name comes back whole, as
// the system holds it, not cut at 260 characters.
TEST_F(SystemFunctionsTest, ModuleFileNameOfALibraryDeeperThanMaxPathIsWhole) {
  const TempDir dir;
  DeepFolder deep(dir.path());
  for (int level = 0; level < 6; ++level) {
    ASSERT_TRUE(deep.Grow(std::wstring(50, static_cast<wchar_t>(L'a' + level)))) << GetLastError();
  }
  ASSERT_TRUE(deep.CopyIn(FixturePath(), L"klp_deep_fixture.dll")) << GetLastError();
  const HMODULE library = LoadLibraryW(deep.file().c_str());
  ASSERT_NE(library, nullptr) << GetLastError();
  std::wstring held(32768, L'\0');
  held.resize(GetModuleFileNameW(library, held.data(), static_cast<DWORD>(held.size())));
  EXPECT_GT(held.size(), static_cast<size_t>(MAX_PATH));

  EXPECT_EQ(Call("Lua_GetModuleFileName('klp_deep_fixture.dll')"), Quoted(held));
  FreeLibrary(library);
}

TEST_F(SystemFunctionsTest, CommandLineArgvListsTheArgumentsInOrder) {
  RunScript("argv = Lua_GetCommandLineArgv()");
  ASSERT_EQ(Call("type(argv), #argv"), L"\"table\", " + std::to_wstring(__argc));
  for (int i = 0; i < __argc; ++i) {
    EXPECT_EQ(Call("argv[" + std::to_string(i + 1) + "]"), Quoted(AnsiToWide(__argv[i]))) << i;
  }
  const std::wstring program = Call("argv[1]");
  EXPECT_NE(program.find(L"system_functions_tests"), std::wstring::npos) << program;
}

}  // namespace
}  // namespace klp::test
