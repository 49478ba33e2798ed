// Libraries planted next to the installer: a downloads folder may hold a
// file named like a system library, and the installer must never load it.
// Libraries a script names by full path still load, their own folder
// searched for what they need (scripts/libraries.lua).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "FileTree.h"
#include "TestInstallers.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

std::wstring Fixture(const wchar_t* name) { return BuildDir() + L"\\tests\\fixtures\\" + name; }

TEST(LibrarySearchTest, PlantedSystemNamesAreNotLoadedAndFullPathsLoadWithTheirFolder) {
  TempDir downloads;
  const std::wstring setup = downloads / L"CorvoSetup.exe";
  ASSERT_TRUE(CopyFileW((BuildDir() + L"\\test-installers\\libraries.exe").c_str(), setup.c_str(), FALSE));
  // The installer's own folder, and its working folder, hold the planted
  // ones: two libraries the installer itself uses that are not among the
  // system's known DLLs (GDI+ from the first static initialiser, crypt32
  // named bare by the script as well).
  for (const wchar_t* name : {L"gdiplus.dll", L"crypt32.dll"}) {
    ASSERT_TRUE(CopyFileW(Fixture(L"planted.dll").c_str(), (downloads / name).c_str(), FALSE));
  }
  const std::wstring library = downloads / L"lib";
  CreateDirectoryW(library.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(Fixture(L"planted.dll").c_str(), (library + L"\\planted.dll").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(Fixture(L"planted_user.dll").c_str(), (library + L"\\planted_user.dll").c_str(), FALSE));
  ASSERT_TRUE(SetEnvironmentVariableW(L"KLP_LIBRARY_DIR", library.c_str()));
  // Wine prefers its own copy of a system library wherever another one
  // lies; Windows takes the first file its search meets. This makes Wine
  // search as Windows does for the two names.
  ASSERT_TRUE(SetEnvironmentVariableW(L"WINEDLLOVERRIDES", L"gdiplus,crypt32=n,b"));

  RunOptions options;
  options.answer = Always(IDOK);
  options.directory = downloads.path();
  const RunResult result = RunProgram(L"\"" + setup + L"\"", options);
  SetEnvironmentVariableW(L"WINEDLLOVERRIDES", nullptr);

  ExpectEndedWithZero(result);
  EXPECT_EQ(result.Texts(), Qv({L"config loaded", L"install loaded", L"crypt32 loaded", L"planted_user 8"}));
  EXPECT_FALSE(Exists(downloads / L"gdiplus.dll.loaded"));
  EXPECT_FALSE(Exists(downloads / L"crypt32.dll.loaded"));
  EXPECT_TRUE(Exists(library + L"\\planted.dll.loaded")) << "the full-path library's own dependency";
}

}  // namespace
}  // namespace klp::test
