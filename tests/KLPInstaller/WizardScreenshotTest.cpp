// Pictures of the three views at 100 % and 125 %, and of the two views of
// downloader mode, saved as artefacts of the build
// (artifacts/wizard_<view>_<scale>.png) and compared with the
// committed references within a tolerance (font rasterisation may differ
// by a few levels between Wine builds).
#include <gtest/gtest.h>

#include "KitSession.h"
#include "WizardFixture.h"

namespace klp::test {
namespace {

class WizardScreenshotTest : public WizardTest, public ::testing::WithParamInterface<int> {
 protected:
  void Shot(const std::wstring& view) {
    const std::wstring name = L"wizard_" + view + L"_" + std::to_wstring(GetParam() * 100 / 96) + L".png";
    const Screenshot shot = Capture(hwnd);
    ASSERT_FALSE(shot.pixels.empty());
    CreateDirectoryW((BuildDir() + L"\\artifacts").c_str(), nullptr);
    EXPECT_TRUE(SavePng(shot, BuildDir() + L"\\artifacts\\" + name));
    Screenshot reference;
    const std::wstring referencePath = SourceDir() + L"\\tests\\KLPInstaller\\reference\\" + name;
    if (!LoadPng(referencePath, reference)) {
      ADD_FAILURE() << "no reference picture; the artefact is in the build's artifacts folder";
      return;
    }
    const double share = DifferentShare(shot, reference, 48);
    EXPECT_LT(share, 0.02) << std::string(name.begin(), name.end()) << " differs in " << share * 100 << " % of pixels";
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

INSTANTIATE_TEST_SUITE_P(Scales, WizardScreenshotTest, ::testing::Values(96, 120));

}  // namespace
}  // namespace klp::test
