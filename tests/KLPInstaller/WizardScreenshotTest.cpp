// Pictures of the three views at 100 % and 125 %, of the two views of
// downloader mode, and of the options view in a high-contrast theme, saved
// as artefacts of the build (artifacts/wizard_<view>_<scale>.png) and
// compared with the committed references.
#include <gtest/gtest.h>

#include "KitSession.h"
#include "WizardFixture.h"

namespace klp::test {
namespace {

class WizardScreenshotTest : public WizardTest, public ::testing::WithParamInterface<int> {
 protected:
  void Shot(const std::wstring& view) {
    const std::wstring name = L"wizard_" + view + L"_" + std::to_wstring(GetParam() * 100 / 96) + L".png";
    ExpectLooksLikeReference(Capture(hwnd), L"KLPInstaller", name);
  }

  void Scale() {
    ui::CPaintManager::SetAllDPI(GetParam());
    wizard->CenterWindow();
    RECT rc;
    GetClientRect(hwnd, &rc);
    EXPECT_EQ(rc.right, 640 * GetParam() / 96);
    UiDriver::Pump(100);
  }
};

TEST_P(WizardScreenshotTest, ThreeViewsLookAsTheReferences) {
  Open();
  Scale();
  Shot(L"options");
  driver->Click(L"BtnInstall");
  Shot(L"installing");  // before the first tick: bar empty, placeholder label
  ReleaseInstall();
  ASSERT_TRUE(UiDriver::PumpUntil([this] { return Visible(L"VertCompleteView"); }, 15000));
  UiDriver::Pump(100);
  Shot(L"finished");
}

TEST_P(WizardScreenshotTest, DownloaderViewsLookAsTheReferences) {
  Open(true, L"青禾 PDF 阅读器", OfferedLogoFile());
  Scale();
  Shot(L"downloader_options");
  driver->Click(L"BtnInstall");
  Shot(L"downloader_installing");
  ReleaseInstall();
  ASSERT_TRUE(UiDriver::PumpUntil([this] { return WindowGone(); }, 15000));
}

// The theme switched on while the wizard shows: system colours over plain
// backgrounds in the layout's places; switched off: the skin again.
TEST_P(WizardScreenshotTest, HighContrastThemeRepaintsTheOptionsViewAndBack) {
  Open();
  Scale();
  {
    HighContrastTheme theme;
    HighContrastTheme::Announce(hwnd);
    Shot(L"highcontrast_options");
  }
  HighContrastTheme::Announce(hwnd);
  Shot(L"options");
}

INSTANTIATE_TEST_SUITE_P(Scales, WizardScreenshotTest, ::testing::Values(96, 120));

}  // namespace
}  // namespace klp::test
