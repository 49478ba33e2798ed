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

}  // namespace
}  // namespace klp::extract
