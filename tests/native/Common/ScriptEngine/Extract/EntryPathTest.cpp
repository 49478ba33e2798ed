#include "EntryPath.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace klp::extract {
namespace {

using test::ToUtf8;

struct NameCase {
  const char16_t* name;
  bool safe;
};

const NameCase kNames[] = {
    {u"file.txt", true},
    {u"folder/sub/file.txt", true},
    {u"..file", true},  // dots inside a name are fine
    {u"a..b/c", true},
    {u"name with spaces.txt", true},
    {u"\u65E5\u672C/\U0001F389.txt", true},
    {u"", false},
    {u"..", false},
    {u"../evil.txt", false},
    {u"a/../../evil.txt", false},
    {u"a/..", false},
    {u"..\\evil.txt", false},  // "\\" separates on Windows even if not in 7z names
    {u"a\\..\\..\\evil.txt", false},
    {u"/etc/passwd", false},
    {u"\\Windows\\evil.dll", false},
    {u"\\\\server\\share\\x", false},
    {u"C:evil.txt", false},
    {u"C:/evil.txt", false},
    {u"c:\\evil.txt", false},
    {u"file.txt:stream", false},
    {u"a//b.txt", false},
    {u"a/", false},
    {u".", false},
    {u"./a", false},
    {u"...", false},  // Windows trims trailing dots and spaces
    {u".. /evil.txt", false},
    {u". ./x", false},
    // Device names open the device, in any folder and with any extension.
    {u"NUL", false},
    {u"con.txt", false},
    {u"sub/Aux.tar.gz", false},
    {u"PRN /x", false},  // trailing blanks before the dot are dropped
    {u"COM1", false},
    {u"lpt9.log", false},
    {u"COM\u00B9", false},
    {u"CONIN$", false},
    {u"conout$.txt", false},
    {u"COM0", true},  // only 1-9 and the superscripts
    {u"COM10", true},
    {u"CONSOLE", true},
    {u"nullable.txt", true},
    {u"my.con", true},  // the extension is no device
    {u"a.NUL/b", true},
};

TEST(EntryPath, RefusesNamesThatLeaveTheDestination) {
  for (const auto& c : kNames) {
    EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << '"' << ToUtf8(c.name) << '"';
  }
}

TEST(EntryPath, JoinsWithBackslashesAndReportsEachParentFolder) {
  std::vector<size_t> folderEnds;
  const std::u16string path = JoinEntryPath(u"C:\\Dest", u"a/bc/file.txt", &folderEnds);
  EXPECT_EQ(ToUtf8(path), "C:\\Dest\\a\\bc\\file.txt");
  ASSERT_EQ(folderEnds.size(), 2u);
  EXPECT_EQ(ToUtf8(path.substr(0, folderEnds[0])), "C:\\Dest\\a");
  EXPECT_EQ(ToUtf8(path.substr(0, folderEnds[1])), "C:\\Dest\\a\\bc");

  JoinEntryPath(u"D", u"top.txt", &folderEnds);
  EXPECT_TRUE(folderEnds.empty());
}

// Blocks may be written at the same time only when no two entries would
// meet on disk, as Windows matches names.
TEST(EntryPath, EntriesLandApartUnlessTwoMeetOnDisk) {
  struct Case {
    const char* what;
    std::vector<std::u16string> names;
    std::vector<bool> isFolder;
    bool apart;
  };
  const Case cases[] = {
      {"distinct files and folders", {u"a/x.dll", u"a/y.dll", u"b", u"b/x.dll", u"c.txt"}, {0, 0, 1, 0, 0}, true},
      {"a folder entry twice", {u"a", u"A", u"a/x"}, {1, 1, 0}, true},
      {"the same file twice", {u"a/x.dll", u"b", u"a/x.dll"}, {0, 0, 0}, false},
      {"letters in another case", {u"App/X.dll", u"app/x.DLL"}, {0, 0}, false},
      {"trailing dots and blanks", {u"a/x", u"a. /x. "}, {0, 0}, false},
      {"either separator", {u"a/b/x", u"a\\b\\x"}, {0, 0}, false},
      {"a file where a folder entry is", {u"a", u"a"}, {1, 0}, false},
      {"a file where a parent folder is", {u"a/b/x", u"A/B"}, {0, 0}, false},
      {"a file before its would-be children", {u"lib", u"lib/x"}, {0, 0}, false},
      // Windows folds case beyond ASCII too; such names are taken to meet.
      {"letters beyond ASCII", {u"\u00E4.txt", u"\u00C4.txt"}, {0, 0}, false},
      {"beyond ASCII, other lengths", {u"\u00E4.txt", u"\u00E4\u00E4.txt"}, {0, 0}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntriesLandApart(c.names, c.isFolder), c.apart) << c.what;
  }
}

}  // namespace
}  // namespace klp::extract
