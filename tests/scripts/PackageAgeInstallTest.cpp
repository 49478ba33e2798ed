// The package-age check of a packed installer with the shipped scripts: the
// installer reads its own signature's time (its time stamp, or else its
// signing time), and a package older than the configuration's day count
// (14) installs the old icon, which the install records as UseOldIcon. The
// copies are signed as the run starts: by tests/scripts/sign-aged-copies
// with a signing time, by tests/scripts/sign-release-builds through the
// packer with time stamps.
#include <windows.h>

#include <gtest/gtest.h>

#include "InstallRun.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {
namespace {

TEST(PackageAgeInstallTest, TheSignatureTimeDecidesTheIcon) {
  const std::wstring aged = Env(L"KLP_AGED_DIR");
  ASSERT_FALSE(aged.empty()) << "run by tests/scripts/sign-aged-copies or sign-release-builds";
  // In this order: once an install recorded the old icon, later installs
  // keep it whatever their own age.
  const struct {
    const wchar_t* copy;
    const wchar_t* useOldIcon;
  } cases[] = {
      {L"signed-13-days.exe", L"REG_DWORD:0"},
      {L"signed-15-days.exe", L"REG_DWORD:1"},
  };
  TempDir downloads;
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.copy));
    RunInstallerFile(aged + L"\\" + c.copy, downloads / L"CorvoSetup.exe");
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kProductKey, L"UseOldIcon"), c.useOldIcon);
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kProductKey, L"UseOldIcon"), c.useOldIcon);
  }
}

}  // namespace
}  // namespace klp::test
