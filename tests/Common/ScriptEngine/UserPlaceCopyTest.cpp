// Lua_CopyFile's "user" mode: the contents of a folder copied into a place
// that the signed-in user controls, where they may have planted links. The
// test bed made C:\klp-place-link a link to C:\klp-place-victim.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ScriptRun.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

const std::wstring kLink = L"C:\\klp-place-link";
const std::wstring kVictim = L"C:\\klp-place-victim";

class UserPlaceCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW((dir / L"source").c_str(), nullptr);
    CreateDirectoryW((dir / L"source\\nested").c_str(), nullptr);
    WriteFile(dir / L"source\\a.txt", "a");
    WriteFile(dir / L"source\\nested\\b.txt", "b");
    CreateDirectoryW(kVictim.c_str(), nullptr);
    WriteFile(kVictim + L"\\victim.txt", "victim");
  }
  bool CopyInto(const std::wstring& destination) {
    return RunForBoolean("return Lua_CopyFile(source, destination, true, 'user')",
                         {{"source", dir / L"source"}, {"destination", destination}});
  }

  TempDir dir;
};

TEST_F(UserPlaceCopyTest, MakesTheMissingFoldersAndCopiesTheTree) {
  EXPECT_TRUE(CopyInto(dir / L"profile\\CAD\\Hints"));
  EXPECT_EQ(ReadFile(dir / L"profile\\CAD\\Hints\\a.txt"), "a");
  EXPECT_EQ(ReadFile(dir / L"profile\\CAD\\Hints\\nested\\b.txt"), "b");
  // The folders it made are the user's as usual, not administrators' only.
  WriteFile(dir / L"profile\\CAD\\Hints\\nested\\mine.txt", "x");
  EXPECT_TRUE(Exists(dir / L"profile\\CAD\\Hints\\nested\\mine.txt"));
}

TEST_F(UserPlaceCopyTest, WritesNothingThroughALink) {
  ASSERT_NE(GetFileAttributesW(kLink.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "made by tests/wine-run";
  const struct {
    const char* name;
    std::wstring destination;
  } cases[] = {
      {"a link on the way", kLink + L"\\CAD\\Hints"},
      {"the destination is a link", kLink},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(CopyInto(c.destination));
    EXPECT_FALSE(Exists(kVictim + L"\\CAD"));
    EXPECT_FALSE(Exists(kVictim + L"\\a.txt"));
    EXPECT_FALSE(Exists(kVictim + L"\\nested"));
  }
}

// A hard link is no reparse point: only never writing over a name keeps
// the file it shares its data with (here the victim) as it was.
TEST_F(UserPlaceCopyTest, NeverWritesOverWhatIsAtAFilesName) {
  CreateDirectoryW((dir / L"profile").c_str(), nullptr);
  ASSERT_TRUE(CreateHardLinkW((dir / L"profile\\a.txt").c_str(), (kVictim + L"\\victim.txt").c_str(), nullptr));
  EXPECT_FALSE(CopyInto(dir / L"profile"));
  EXPECT_EQ(ReadFile(kVictim + L"\\victim.txt"), "victim");
}

}  // namespace
}  // namespace klp::test
