// The engine's folder walk behind the recursive script deletes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DebugOutputRecorder.h"
#include "KLPScriptEngine.h"
#include "TestPaths.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

using Lines = std::vector<std::wstring>;

std::wstring CurrentDirectory() {
  wchar_t current[MAX_PATH] = L"";
  GetCurrentDirectoryW(MAX_PATH, current);
  return current;
}

class DeleteDirectoriesTest : public ::testing::Test {
 protected:
  void MakeFolder(const std::wstring& name) { CreateDirectoryW((dir / name).c_str(), nullptr); }

  TempDir dir;
  DebugOutputRecorder recorder;
};

TEST_F(DeleteDirectoriesTest, APatternDeletesOnlyMatchingFilesAndKeepsTheFolder) {
  MakeFolder(L"logs");
  WriteFile(dir / L"logs\\a.log", "x");
  WriteFile(dir / L"logs\\b.log", "x");
  WriteFile(dir / L"logs\\keep.txt", "x");
  KLPScriptEngine::DeleteDirectories(dir / L"logs\\*.log");
  EXPECT_FALSE(Exists(dir / L"logs\\a.log"));
  EXPECT_FALSE(Exists(dir / L"logs\\b.log"));
  EXPECT_TRUE(Exists(dir / L"logs\\keep.txt"));
  EXPECT_EQ(recorder.Lines(), Lines{L"qv KLPScriptEngine::DeleteDirectories " + (dir / L"logs\\*.log")});
}

TEST_F(DeleteDirectoriesTest, LeavesTheFolderFirstWhenItIsTheCurrentDirectory) {
  MakeFolder(L"here");
  WriteFile(dir / L"here\\a.txt", "x");
  const std::wstring previous = CurrentDirectory();
  ASSERT_TRUE(SetCurrentDirectoryW((dir / L"here").c_str()));
  KLPScriptEngine::DeleteDirectories(dir / L"here");
  const std::wstring after = CurrentDirectory();
  SetCurrentDirectoryW(previous.c_str());
  EXPECT_EQ(after, dir.path());
  EXPECT_FALSE(Exists(dir / L"here"));
}

TEST_F(DeleteDirectoriesTest, ExReportsEachFileItCouldNotDeleteWithItsFullPath) {
  MakeFolder(L"tree");
  MakeFolder(L"tree\\sub");
  WriteFile(dir / L"tree\\top.txt", "x");
  WriteFile(dir / L"tree\\sub\\held.txt", "x");
  WriteFile(dir / L"tree\\sub\\free.txt", "x");
  const UniqueFileHandle hold(CreateFileW((dir / L"tree\\sub\\held.txt").c_str(), GENERIC_READ, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  std::vector<std::pair<std::wstring, uint32_t>> failures;
  KLPScriptEngine::DeleteDirectoriesEx(dir / L"tree", [&](const std::wstring& path, uint32_t error) {
    failures.emplace_back(path, error);
  });
  EXPECT_EQ(failures, (std::vector<std::pair<std::wstring, uint32_t>>{{dir / L"tree\\sub\\held.txt", 32u}}));
  EXPECT_FALSE(Exists(dir / L"tree\\top.txt"));
  EXPECT_FALSE(Exists(dir / L"tree\\sub\\free.txt"));
  EXPECT_TRUE(Exists(dir / L"tree\\sub\\held.txt"));  // and so its folders stay, unreported
  EXPECT_EQ(recorder.Lines(), (Lines{L"qv KLPScriptEngine::DeleteDirectoriesEx " + (dir / L"tree"),
                                     L"qv KLPScriptEngine::DeleteDirectoriesEx " + (dir / L"tree\\sub")}));
}

// A link given as the folder to delete (the test bed made C:\\klp-link-root
// a link to C:\\klp-link-target) goes as a link, if at all: the walk never
// enters it, so the folder it points at keeps its files. (Windows removes
// the link; Wine cannot remove a link to a folder that holds files.)
TEST_F(DeleteDirectoriesTest, ALinkGivenAsTheFolderIsNeverEntered) {
  const std::wstring link = L"C:\\klp-link-root";
  const std::wstring target = L"C:\\klp-link-target";
  CreateDirectoryW(target.c_str(), nullptr);
  WriteFile(target + L"\\keep.txt", "x");
  ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "made by tests/wine-run";
  KLPScriptEngine::DeleteDirectories(link);
  EXPECT_TRUE(Exists(target + L"\\keep.txt"));
  KLPScriptEngine::DeleteDirectoriesEx(link, nullptr);
  EXPECT_TRUE(Exists(target + L"\\keep.txt"));
}

}  // namespace
}  // namespace klp::test
