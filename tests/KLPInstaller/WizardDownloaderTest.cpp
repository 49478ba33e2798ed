// The wizard in downloader mode: the offered product's name and logo on the
// options and installing views, a background that stays put, and an end
// without the finished view.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KLPScriptEngine.h"
#include "WizardFixture.h"

namespace klp::test {
namespace {

using Names = std::vector<std::string>;

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
  }
  return true;
}

class WizardDownloaderTest : public WizardTest {
 protected:
  // What `view` shows of the offered product: the name, and the colours on
  // the screen at the edge and in the middle of its logo control.
  struct Offered {
    std::wstring name;
    uint32_t edge = 0, centre = 0;
  };
  Offered Shown(const wchar_t* view) {
    ui::CControl* scope = Get<ui::CControl>(view);
    auto* name = dynamic_cast<ui::CLabel*>(ui::CPaintManager::FindSubControl(scope, L"softname"));
    ui::CControl* logo = ui::CPaintManager::FindSubControl(scope, L"softlogo");
    if (!name || !logo) {
      ADD_FAILURE() << "softname or softlogo missing";
      return {};
    }
    UiDriver::Pump(50);
    const Screenshot shot = Capture(hwnd);
    const RECT rc = logo->GetPos();
    return {name->GetText(), shot.At(rc.left + 5, rc.top + 5),
            shot.At((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2)};
  }
  void ExpectOffered(const Offered& shown, const std::wstring& name) {
    EXPECT_EQ(shown.name, name);
    EXPECT_TRUE(Near(shown.edge, kLogoEdge)) << std::hex << shown.edge;
    EXPECT_TRUE(Near(shown.centre, kLogoCentre)) << std::hex << shown.centre;
  }
};

TEST_F(WizardDownloaderTest, BothViewsShowTheOfferTheBackgroundStaysAndNoFinishedViewFollows) {
  ASSERT_TRUE(KLPScriptEngine::Instance().GetGlobalBool("global_show_completewindow"));
  Open(true, L"青禾 PDF 阅读器", OfferedLogoFile());
  ExpectOffered(Shown(L"VertInitView"), L"青禾 PDF 阅读器");

  driver->Click(L"BtnInstall");
  ASSERT_TRUE(UiDriver::PumpUntil([this] { return InEvent(); }, 15000));
  ASSERT_TRUE(Visible(L"VertInstallView"));
  ExpectOffered(Shown(L"VertInstallView"), L"青禾 PDF 阅读器");
  // Longer than one turn of the normal mode's 2-second rotation.
  auto* view = Get<ui::CControl>(L"VertInstallView");
  const std::wstring background = view->GetBkImage();
  UiDriver::Pump(2600);
  EXPECT_EQ(view->GetBkImage(), background);
  EXPECT_GT(Get<ui::CProgress>(L"ProgressInstall")->GetValue(), 0) << "the wizard's timers ran meanwhile";

  ReleaseInstall();
  bool finishedShown = false;
  ASSERT_TRUE(UiDriver::PumpUntil(
      [&] {
        if (WindowGone()) return true;
        finishedShown = finishedShown || Visible(L"VertCompleteView");
        return false;
      },
      15000));
  EXPECT_FALSE(finishedShown);
  EXPECT_EQ(EventNames(),
            (Names{"KLPSE_BeforeInstall", "KLPSE_OnInstall", "KLPSE_BeforeComplete", "KLPSE_AfterComplete"}));
}

TEST_F(WizardDownloaderTest, UpgradeWaitsForTheUserAndAnOfferWithoutTitleShowsNoName) {
  Configure("global_update_install = true");
  Open(true, L"", OfferedLogoFile());
  UiDriver::Pump(200);
  EXPECT_TRUE(EventNames().empty());
  EXPECT_TRUE(Visible(L"VertInitView"));
  ExpectOffered(Shown(L"VertInitView"), L"");
}

}  // namespace
}  // namespace klp::test
