// The test tools themselves: if these fail, every other assertion is suspect.
#include <windows.h>

#include <gtest/gtest.h>

#include "DebugOutput.h"
#include "DebugOutputRecorder.h"
#include "MessageBoxDriver.h"

namespace klp::test {
namespace {

TEST(DebugOutputRecorderTest, KeepsWideTextExactly) {
  DebugOutputRecorder recorder;
  DebugLine(L"%s:%d\r\n", L"青禾双核浏览器", 7);
  OutputDebugStringA("plain");
  const auto lines = recorder.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"qv 青禾双核浏览器:7\r\n");
  EXPECT_EQ(lines[1], L"plain");
}

TEST(DebugOutputRecorderTest, FailureTripletCarriesFileLineAndError) {
  DebugOutputRecorder recorder;
  SetLastError(5);
  KLP_REPORT_FAILURE(L"OpenThing failed!");
  const int line = __LINE__ - 1;
  const auto lines = recorder.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], L"qv OpenThing failed!qv file:tests/support/SupportSelfTest.cpp\r\n");
  EXPECT_EQ(lines[1], L"qv OpenThing failed!qv line:" + std::to_wstring(line) + L"\r\n");
  EXPECT_EQ(lines[2], L"qv OpenThing failed!qv err:5\r\n");
  EXPECT_EQ(GetLastError(), 5u);
}

TEST(MessageBoxDriverTest, ReadsTheBoxAndPressesTheChosenButton) {
  MessageBoxDriver driver([](const MessageBoxInfo& box) { return box.HasButton(IDRETRY) ? IDIGNORE : IDOK; });
  EXPECT_EQ(MessageBoxW(nullptr, L"无法删除\"x\"", L"提示", MB_ABORTRETRYIGNORE | MB_ICONQUESTION), IDIGNORE);
  const auto seen = driver.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"提示");
  EXPECT_EQ(seen[0].text, L"无法删除\"x\"");
  EXPECT_TRUE(seen[0].HasButton(IDABORT));
}

}  // namespace
}  // namespace klp::test
