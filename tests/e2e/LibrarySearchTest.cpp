// Files planted where the elevated installer and uninstaller start: a
// downloads folder may hold a file named like a system library or program,
// and the user's environment may name other system folders. Neither program
// loads or starts any of them. Libraries a script names by full path still
// load, their own folder searched for what they need (scripts/libraries.lua).
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FileTree.h"
#include "TestInstallers.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {
namespace {

constexpr const wchar_t* kPlanted[] = {L"gdiplus.dll", L"crypt32.dll", L"comctl32.dll", L"version.dll"};

std::wstring WindowsFolder() {
  wchar_t folder[MAX_PATH] = L"";
  GetWindowsDirectoryW(folder, MAX_PATH);
  return folder;
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = L"";
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

// A downloads folder holding the planted files, and a "Windows" folder that
// the user's environment points %windir% at.
class PlantedFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Libraries the programs use that are not among the system's known
    // DLLs: GDI+ from the first static initialiser, crypt32 named bare by
    // the script as well, comctl32 of the wizard's kit, version. (shcore is
    // a known DLL where Windows has it; Wine, which has no such list, loads
    // a planted one for its own shell32 before any code of ours runs.)
    for (const wchar_t* name : kPlanted) {
      ASSERT_TRUE(CopyFileW(FixturePath(L"planted.dll").c_str(), (downloads / name).c_str(), FALSE));
    }
    // System programs by their bare names, and netsh where the planted
    // %windir% would lead: each a recorder that notes being started.
    const std::wstring fakeSystem = fakeWindows + L"\\system32";
    CreateDirectoryW(fakeWindows.c_str(), nullptr);
    CreateDirectoryW(fakeSystem.c_str(), nullptr);
    for (const std::wstring& program : {downloads / L"explorer.exe", downloads / L"regsvr32.exe",
                                        downloads / L"netsh.exe", fakeSystem + L"\\netsh.exe"}) {
      ASSERT_TRUE(CopyFileW(FixturePath(L"recorder.exe").c_str(), program.c_str(), FALSE));
    }
    CreateDirectoryW(library.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(FixturePath(L"planted.dll").c_str(), (library + L"\\planted.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(FixturePath(L"planted_user.dll").c_str(), (library + L"\\planted_user.dll").c_str(), FALSE));

  }

  RunResult Run(const std::wstring& program, const std::wstring& arguments) {
    RunOptions options;
    options.answer = Always(IDOK);
    options.directory = downloads.path();
    options.timeoutMs = 120000;
    return RunProgram(L"\"" + program + L"\" " + arguments, options);
  }

  void ExpectNothingPlantedUsed() {
    for (const wchar_t* name : kPlanted) {
      EXPECT_FALSE(Exists(downloads / (std::wstring(name) + L".loaded"))) << WideToUtf8(name);
    }
    EXPECT_EQ(ReadFile(plantedLog), "") << "a planted program ran";
    EXPECT_FALSE(Exists(downloads / L"klp-current-folder.mark")) << "the downloads folder was the current one";
  }

  TempDir downloads;
  const std::wstring fakeWindows = downloads / L"Windows";
  const std::wstring library = downloads / L"lib";
  const std::wstring plantedLog = downloads / L"planted.log";
  const std::wstring fakePrograms = fakeWindows + L"\\Programs";
  ScopedEnv libraryDir{L"KLP_LIBRARY_DIR", library.c_str()};
  ScopedEnv recorderLog{L"KLP_RECORDER_LOG", plantedLog.c_str()};
  ScopedEnv windir{L"windir", fakeWindows.c_str()};
  ScopedEnv systemRoot{L"SystemRoot", fakeWindows.c_str()};
  ScopedEnv programFiles{L"ProgramFiles", fakePrograms.c_str()};
  // Wine prefers its own copy of a system library or program wherever
  // another one lies; Windows takes the first file its search meets. This
  // makes Wine search as Windows does for these names.
  ScopedEnv overrides{L"WINEDLLOVERRIDES",
                      L"gdiplus,crypt32,comctl32,version,explorer.exe,regsvr32.exe,netsh.exe=n,b"};
};

TEST_F(PlantedFilesTest, TheInstallerUsesOnlyTheSystemsLibrariesProgramsAndFolders) {
  const std::wstring setup = downloads / L"CorvoSetup.exe";
  ASSERT_TRUE(CopyFileW((BuildDir() + L"\\test-installers\\libraries.exe").c_str(), setup.c_str(), FALSE));
  DeleteFileW(L"C:\\klp-explorer.log");
  DeleteFileW(L"C:\\klp-netsh.log");
  const std::wstring mark = SystemFolder() + L"\\klp-current-folder.mark";
  DeleteFileW(mark.c_str());

  const RunResult result = Run(setup, L"");
  Sleep(3000);  // regsvr32 is not waited for

  ExpectEndedWithZero(result);
  EXPECT_EQ(result.Texts(),
            Qv({L"config loaded", L"install loaded", L"crypt32 loaded", L"planted_user 8", L"explorer true",
                L"regsvr32 true", L"netsh true", L"windir=" + WindowsFolder(), L"SystemRoot=" + WindowsFolder(),
                L"ProgramFiles=" + ShellFolder(CSIDL_PROGRAM_FILES)}));
  ExpectNothingPlantedUsed();
  EXPECT_TRUE(Exists(library + L"\\planted.dll.loaded")) << "the full-path library's own dependency";
  EXPECT_NE(ReadFile(L"C:\\klp-explorer.log"), "") << "the system's explorer started the program";
  EXPECT_NE(ReadFile(L"C:\\klp-netsh.log").find("klp planted test"), std::string::npos);
  EXPECT_TRUE(Exists(mark)) << "the system folder is the current one";
  DeleteFileW(mark.c_str());
}

// The uninstaller started from such a folder (a copy with the shipped
// scripts, as a management tool may run one): the same holds.
TEST_F(PlantedFilesTest, TheUninstallerUsesOnlyTheSystemsLibraries) {
  const std::wstring installer = BuildDir() + L"\\test-installers\\install_silent.exe";
  const std::wstring uninstaller = downloads / L"Uninstall.exe";
  ASSERT_TRUE(CopyFileW((BuildDir() + L"\\payload\\Uninstall.exe").c_str(), uninstaller.c_str(), FALSE));
  WriteFile(downloads / L"Uninst.dar0", ProgramResource(installer, L"LUA", L"GLOBAL_VAR.LUAC"));
  WriteFile(downloads / L"Uninst.dar1", ProgramResource(installer, L"LUA", L"UNINSTSCRIPT.LUAC"));

  const RunResult result = Run(uninstaller, L"/S");

  ExpectEndedWithZero(result);
  const std::vector<std::wstring> texts = result.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), Qv({L"KLPSE_AfterUninstall"})[0]), texts.end())
      << "the uninstaller ran its events: " << testing::PrintToString(texts);
  ExpectNothingPlantedUsed();
}

}  // namespace
}  // namespace klp::test
