// An installer started on Windows XP explains that it needs a newer system
// and ends, whatever the answer. Wine reports the version that the prefix's
// settings name to every program started after the change, so this test
// program has a prefix of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include "InstallRun.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

TEST(OldSystemTest, WindowsXpIsToldToFetchItsOwnPackage) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine", L"Version", REG_SZ, L"winxp64", 16),
            ERROR_SUCCESS);
  TempDir downloads;
  // Silent: the question is answered with its default, No (no page opens).
  const RunResult result = RunInstallerCopy(L"install_silent", downloads / L"CorvoSetup.exe");
  EXPECT_TRUE(result.boxes.empty());
  const std::vector<AnsweredBox> answered = AnsweredBoxes(result);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].text,
            L"\u5f53\u524d\u5b89\u88c5\u5305\u4e0d\u652f\u6301XP\u64cd\u4f5c\u7cfb\u7edf\uff0c\u8bf7\u524d\u5f80"
            L"\u5b98\u7f51\u4e0b\u8f7d\u652f\u6301XP\u7cfb\u7edf\u5b89\u88c5\u5305\u3002");
  EXPECT_EQ(answered[0].caption, kProduct);
  EXPECT_EQ(answered[0].answer, L"No");
  EXPECT_TRUE(HasLine(result.Texts(), L"KLPSE_BeforeInit"));
  EXPECT_FALSE(HasLine(result.Texts(), L"KLPSE_BeforeInstall"));
  EXPECT_FALSE(Exists(ProgramFilesDir() + L"\\Corvo"));
}

}  // namespace
}  // namespace klp::test
