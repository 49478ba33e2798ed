// Lua_MsgBox, answered by the message-box driver like a person would.
#include <windows.h>

#include <gtest/gtest.h>

#include "MessageBoxDriver.h"
#include "ScriptRun.h"

namespace klp::test {
namespace {

struct MsgBoxCase {
  const char* call;
  const wchar_t* text;
  const wchar_t* caption;  // empty stays empty: Windows would show "Error" for a missing one
  // Button the driver presses and the script must get back.
  int pressed;
  bool yesNo;
};

TEST(MsgBoxTest, ArgumentCountDecidesWhatTheBoxShows) {
  // One to three arguments are text, caption and style, where 4 is MB_YESNO. None, or more than
  // three, gives an empty box with only OK.
  const MsgBoxCase cases[] = {
      {"return Lua_MsgBox('安装完成')", L"安装完成", L"", IDOK, false},
      {"return Lua_MsgBox('安装完成', '提示')", L"安装完成", L"提示", IDOK, false},
      {"return Lua_MsgBox('继续吗？', '提示', 4)", L"继续吗？", L"提示", IDNO, true},
      {"return Lua_MsgBox('继续吗？', '提示', 4, 'one too many')", L"", L"", IDOK, false},
      {"return Lua_MsgBox()", L"", L"", IDOK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // Must exist before the script runs, because the box blocks until it is answered. Preferring
    // No makes the two kinds of box return different numbers, IDNO (7) and IDOK (1).
    MessageBoxDriver driver([](const MessageBoxInfo& box) { return box.HasButton(IDNO) ? IDNO : IDOK; });
    const auto values = RunScript(c.call);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].number, c.pressed);
    const auto seen = driver.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, c.text);
    EXPECT_EQ(seen[0].caption, c.caption);
    EXPECT_EQ(seen[0].HasButton(IDYES), c.yesNo);
  }
}

}  // namespace
}  // namespace klp::test
