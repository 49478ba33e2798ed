// The engine's folder walk behind the recursive script deletes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "DebugOutputRecorder.h"
#include "EntryDelete.h"
#include "KLPScriptEngine.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

using Lines = std::vector<std::wstring>;
using Failures = std::vector<std::pair<std::wstring, uint32_t>>;

Failures DeleteReporting(const std::wstring& path) {
  Failures failures;
  KLPScriptEngine::DeleteDirectoriesEx(path, [&](const std::wstring& failed, uint32_t error) {
    failures.emplace_back(failed, error);
  });
  return failures;
}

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
  EXPECT_EQ(DeleteReporting(dir / L"tree"), (Failures{{dir / L"tree\\sub\\held.txt", 32u}}));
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

// A name that takes a path in a folder past MAX_PATH.
const std::wstring kLongName = std::wstring(240, L'n') + L".txt";

// Ordinary deletes take everything, whatever form of the path names the
// place: read-only files, paths past MAX_PATH, a folder by its short name, in another case with
// forward slashes, or relative to the current directory.
TEST_F(DeleteDirectoriesTest, TakesEverythingWhateverFormOfThePathNamesIt) {
  struct Case {
    const char* name;
    std::wstring (*given)(const std::wstring& tree);  // the path passed, from the tree's full path
    bool anotherForm;  // the path passed differs from the full path
  };
  const Case cases[] = {
      {"the full path", [](const std::wstring& tree) { return tree; }, false},
      {"a short name",
       [](const std::wstring& tree) {
         std::wstring shortName(MAX_PATH, L'\0');
         shortName.resize(GetShortPathNameW(tree.c_str(), shortName.data(), MAX_PATH));
         return shortName;
       },
       true},
      {"another case and forward slashes",
       [](const std::wstring& tree) {
         std::wstring other = tree;
         for (wchar_t& c : other) c = c == L'\\' ? L'/' : static_cast<wchar_t>(towupper(c));
         return other;
       },
       true},
      {"relative to the current directory", [](const std::wstring&) { return std::wstring(L"Long Folder Name"); },
       true},
  };
  const std::wstring previous = CurrentDirectory();
  ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring tree = dir / L"Long Folder Name";
    MakeFolder(L"Long Folder Name");
    MakeFolder(L"Long Folder Name\\sub");
    WriteFile(tree + L"\\sub\\locked.txt", "x");
    SetFileAttributesW((tree + L"\\sub\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteFile(L"\\\\?\\" + tree + L"\\sub\\" + kLongName, "past MAX_PATH");
    WriteFile(dir / L"alone.txt", "x");
    SetFileAttributesW((dir / L"alone.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const std::wstring given = c.given(tree);
    if (c.anotherForm) EXPECT_NE(given, tree);
    EXPECT_EQ(DeleteReporting(given), Failures{}) << WideToUtf8(given);
    EXPECT_EQ(DeleteReporting(dir / L"alone.txt"), Failures{});
    EXPECT_FALSE(Exists(tree));
    EXPECT_FALSE(Exists(dir / L"alone.txt"));
  }
  SetCurrentDirectoryW(previous.c_str());
}

// What the test bed linked (KLP_PREFIX_LINKS of file_functions_tests): a
// folder of the user's reached through C:\\klp-mid, and a link C:\\klp-tree\\j
// to another one inside a folder that is deleted whole.
const wchar_t kMidLink[] = L"C:\\klp-mid";
const wchar_t kMidTarget[] = L"C:\\klp-mid-target";
const wchar_t kTree[] = L"C:\\klp-tree";
const wchar_t kTreeLink[] = L"C:\\klp-tree\\j";
const wchar_t kTreeTarget[] = L"C:\\klp-victim";

bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Nothing is deleted through a link, wherever it stands on the path: the
// user's files behind it all stay, and each path that passes through one is
// reported as such, a held file too (never as in use: that would have it
// deleted at the restart, by the same path). A link inside the folder being deleted goes as a link
// (Windows), or stays and is reported (Wine cannot open a link itself).
TEST_F(DeleteDirectoriesTest, NothingIsDeletedThroughALink) {
  struct Case {
    const char* name;
    std::wstring deleted;
    Lines refused;  // besides the tree's link, if it is still there
    const wchar_t* held = nullptr;  // a file of the user's that their program holds meanwhile
  };
  const std::wstring mid = kMidLink;
  const Case cases[] = {
      {"a folder past a link", mid + L"\\sub", {mid + L"\\sub"}},
      {"a file past a link", mid + L"\\report.docx", {mid + L"\\report.docx"}},
      {"a pattern past a link", mid + L"\\*.docx", {mid + L"\\report.docx"}},
      {"a folder with a link inside", kTree, {}},
      {"a held file past a link", mid + L"\\report.docx", {mid + L"\\report.docx"},
       L"C:\\klp-mid-target\\report.docx"},
      {"a path past a link and past MAX_PATH", mid + L"\\sub\\" + kLongName, {mid + L"\\sub\\" + kLongName}},
  };
  const std::vector<std::wstring> theirs = {std::wstring(kMidTarget) + L"\\report.docx",
                                            std::wstring(kMidTarget) + L"\\sub\\notes.txt",
                                            std::wstring(kMidTarget) + L"\\sub\\" + kLongName,
                                            std::wstring(kTreeTarget) + L"\\keep.txt"};
  for (const wchar_t* folder : {kMidTarget, kTreeTarget}) CreateDirectoryW(folder, nullptr);
  ASSERT_TRUE(IsLink(kMidLink)) << "made by tests/wine-run";
  ASSERT_TRUE(IsLink(kTreeLink)) << "made by tests/wine-run";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateDirectoryW((std::wstring(kMidTarget) + L"\\sub").c_str(), nullptr);
    for (const std::wstring& file : theirs) WriteFile(file, "the user's");
    CreateDirectoryW(kTree, nullptr);
    CreateDirectoryW((std::wstring(kTree) + L"\\own").c_str(), nullptr);
    WriteFile(std::wstring(kTree) + L"\\own\\mine.txt", "ours");
    UniqueFileHandle hold;
    if (c.held) hold.reset(CreateFileW(c.held, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    const Failures failures = DeleteReporting(c.deleted);
    hold.reset();
    Lines refused = c.refused;
    if (c.deleted == kTree && IsLink(kTreeLink)) refused.push_back(kTreeLink);
    Failures expected;
    for (const std::wstring& path : refused) expected.emplace_back(path, kErrorThroughLink);
    EXPECT_EQ(failures, expected);
    for (const std::wstring& path : refused) {
      EXPECT_TRUE(recorder.Contains(L"qv Not deleted, the path passes through a link: " + path)) << WideToUtf8(path);
    }
    for (const std::wstring& file : theirs) EXPECT_EQ(ReadFile(file), "the user's") << WideToUtf8(file);
    if (c.deleted == kTree) EXPECT_FALSE(Exists(std::wstring(kTree) + L"\\own"));
  }
}

}  // namespace
}  // namespace klp::test
