// The base's path text, natively: it asks the system nothing.
#include "PathText.h"

#include <gtest/gtest.h>

#include <string>

namespace klp {
namespace {

// One input with the result expected from each of the four functions.
struct PathCase {
  const wchar_t* path;
  const wchar_t* parent;
  const wchar_t* name;
  const wchar_t* withSeparator;
  const wchar_t* withoutSeparator;
};

TEST(PathTextTest, CutsAndEndsPaths) {
  const PathCase cases[] = {
      {L"C:\\a\\b.exe", L"C:\\a", L"b.exe", L"C:\\a\\b.exe\\", L"C:\\a\\b.exe"},
      {L"C:\\a", L"C:\\", L"a", L"C:\\a\\", L"C:\\a"},
      {L"C:\\", L"C:\\", L"", L"C:\\", L"C:\\"},  // a drive root keeps its separator
      {L"C:\\a\\\\", L"C:\\a\\", L"", L"C:\\a\\\\", L"C:\\a"},
      {L"C:/a/b", L"C:/a", L"b", L"C:/a/b\\", L"C:/a/b"},  // forward slashes separate too
      {L"C:\\a/b\\c", L"C:\\a/b", L"c", L"C:\\a/b\\c\\", L"C:\\a/b\\c"},
      {L"\\\\server\\share\\x", L"\\\\server\\share", L"x", L"\\\\server\\share\\x\\", L"\\\\server\\share\\x"},
      {L"name.log", L"", L"name.log", L"name.log\\", L"name.log"},
      {L"\\", L"", L"", L"\\", L"\\"},
      {L"", L"", L"", L"", L""},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
    // The cut is at the last separator only, so "C:\a\\" has the parent "C:\a\" and an empty name.
    // A path without a separator has no parent.
    EXPECT_EQ(ParentFolder(c.path), c.parent);
    EXPECT_EQ(FileName(c.path), c.name);
    // A separator already there is not doubled, and an empty path stays empty instead of turning
    // into a root.
    EXPECT_EQ(WithTrailingSeparator(c.path), c.withSeparator);
    // Both separators at the end of "C:\a\\" go, but "C:\" and a lone "\" keep theirs.
    EXPECT_EQ(WithoutTrailingSeparator(c.path), c.withoutSeparator);
  }
}

// A separator is added only between two non-empty parts and only if the folder lacks one: "C:/a/"
// and "b" give "C:/a/b", while an empty side returns the other unchanged.
TEST(PathTextTest, JoinsWithOneSeparator) {
  const struct {
    const wchar_t* folder;
    const wchar_t* relative;
    const wchar_t* joined;
  } cases[] = {
      {L"C:\\a", L"b\\c.txt", L"C:\\a\\b\\c.txt"},
      {L"C:\\a\\", L"b", L"C:\\a\\b"},
      {L"C:/a/", L"b", L"C:/a/b"},
      {L"C:", L"*", L"C:\\*"},
      {L"", L"b", L"b"},
      {L"C:\\a", L"", L"C:\\a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinPath(c.folder, c.relative), c.joined) << testing::PrintToString(std::wstring(c.folder));
  }
}

}  // namespace
}  // namespace klp
