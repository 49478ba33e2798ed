// The shipped skin package: both layouts load into the kit with the names,
// classes and window settings the wizard relies on, and every image they
// or the wizard name is in the package at its size.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>

#include "Button.h"
#include "Container.h"
#include "GdiplusSession.h"
#include "KitFixture.h"
#include "Label.h"
#include "LayoutBuilder.h"
#include "Option.h"
#include "Progress.h"
#include "RichEdit.h"
#include "SkinResources.h"
#include "Render.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::ui {
namespace {

// Each test runs once per layout path, given as the parameter. The skin is loaded once for the
// suite, and the tests then reach it through the shared CSkinResources::Instance().
class SkinPackageTest : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(test::LoadSkinFile(test::BuildDir() + L"\\skin.zip")); }
};

// Gives each class a plain function that fits into a table. A derived class passes as well, and a
// null control gives false, which the softname check below relies on.
template <class T>
bool Is(CControl* c) {
  return dynamic_cast<T*>(c) != nullptr;
}

TEST_P(SkinPackageTest, LayoutHoldsEveryNamedControlOfItsClass) {
  CPaintManager manager;
  std::unique_ptr<CControl> root = CLayoutBuilder().Build(GetParam(), manager);
  ASSERT_NE(root, nullptr);
  // Ownership moves to the manager here and root is null afterwards, so the controls are reached
  // through the manager from now on.
  manager.AttachRoot(std::move(root));
  EXPECT_EQ(manager.GetInitSize().cx, 640);
  EXPECT_EQ(manager.GetInitSize().cy, 500);
  EXPECT_EQ(manager.GetCaptionRect(), (Edges{0, 0, 0, 66}));
  EXPECT_EQ(manager.GetSizeBox(), (Edges{0, 0, 0, 0}));

  // Pairs a control name with the check for its class, so one loop can cover controls of different
  // types.
  struct Named {
    const wchar_t* name;
    bool (*is)(CControl*);
  } names[] = {
      {L"TabMain", Is<CTabLayout>},          {L"VertInitView", Is<CVerticalLayout>},
      {L"VertInstallView", Is<CVerticalLayout>}, {L"VertCompleteView", Is<CVerticalLayout>},
      {L"HorizCaptionBtn", Is<CHorizontalLayout>}, {L"minbtn", Is<CButton>},
      {L"BtnClose", Is<CButton>},            {L"CheckLicenceCtrl", Is<COption>},
      {L"BtnLicenceLink", Is<CButton>},      {L"BtnInstall", Is<CButton>},
      {L"EditInstallPath", Is<CRichEdit>},   {L"BtnSelectPath", Is<CButton>},
      {L"CheckSetDefaultCtrl", Is<COption>}, {L"CheckStartMenuShortcutCtrl", Is<COption>},
      {L"CheckQuickLaunchCtrl", Is<COption>}, {L"CheckShouldStartWithWindowsCtrl", Is<COption>},
      {L"ProgressInstall", Is<CProgress>},   {L"LabelInstallValue", Is<CLabel>},
      {L"BtnQXDestopLink", Is<CButton>},     {L"BtnQXCalendarLink", Is<CButton>},
      {L"BtnStart", Is<CButton>},
  };
  for (const Named& n : names) {
    CControl* c = manager.FindControl(n.name);
    // Ends the test at the first missing name, because the checks after the loop dereference
    // controls found by these names without testing them again.
    ASSERT_NE(c, nullptr) << "missing";
    EXPECT_TRUE(n.is(c)) << "wrong class";
  }
  auto* tab = dynamic_cast<CTabLayout*>(manager.FindControl(L"TabMain"));
  // Pages are selected by index, so their order in the layout matters as much as their presence: 0
  // is the start view, 1 the progress view and 2 the final view.
  EXPECT_EQ(tab->ItemAt(0), manager.FindControl(L"VertInitView"));
  EXPECT_EQ(tab->ItemAt(1), manager.FindControl(L"VertInstallView"));
  EXPECT_EQ(tab->ItemAt(2), manager.FindControl(L"VertCompleteView"));
  EXPECT_EQ(tab->GetCurSel(), 0);
  EXPECT_TRUE(dynamic_cast<COption*>(manager.FindControl(L"CheckLicenceCtrl"))->IsSelected());
  EXPECT_EQ(dynamic_cast<CProgress*>(manager.FindControl(L"ProgressInstall"))->GetMaxValue(), 100);
  EXPECT_EQ(manager.FindControl(L"LabelInstallValue")->GetText(), L"安装中...  (75%)");
  // The parameter is a bare pointer. Wrapping it in a std::wstring makes == compare the text and
  // not the addresses.
  const bool downloader = std::wstring(GetParam()) == L"Layout/Layout_soft.xml";
  EXPECT_EQ(manager.FindControl(L"BtnInstall")->GetText(), downloader ? L"一键安装" : L"快速安装");
  // Searches inside each view separately, since a lookup over the whole window could not tell
  // which of the two views holds the control.
  for (const wchar_t* view : {L"VertInitView", L"VertInstallView"}) {
    CControl* v = manager.FindControl(view);
    // Comparing with downloader checks both directions: Layout_soft.xml must have the control in
    // both views, and Layout.xml must have it in neither.
    EXPECT_EQ(CPaintManager::FindSubControl(v, L"softlogo") != nullptr, downloader) << view;
    EXPECT_EQ(Is<CLabel>(CPaintManager::FindSubControl(v, L"softname")), downloader) << view;
  }
}

TEST_P(SkinPackageTest, EveryImageTheLayoutNamesIsInThePackage) {
  std::string xml;
  ASSERT_TRUE(CSkinResources::Instance().Skin().Read(GetParam(), xml));
  // Scans the raw XML text, so an image is found in whichever attribute names it. Group 1 is the
  // whole path, such as Image/BtnMin1.svg.
  const std::regex image(R"((Image/[A-Za-z0-9_]+\.(png|svg)))");
  int found = 0;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), image); it != std::sregex_iterator(); ++it, ++found) {
    // Widens the match one character at a time, which is correct because the pattern admits only
    // ASCII.
    const std::wstring path((*it)[1].first, (*it)[1].second);
    EXPECT_TRUE(CSkinResources::Instance().GetImage(path, 100)) << it->str();
  }
  // Without a minimum, a pattern that matched nothing would let the test pass unnoticed. Repeated
  // mentions of the same image count each time.
  EXPECT_GT(found, 10);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, SkinPackageTest,
                         ::testing::Values(L"Layout/Layout.xml", L"Layout/Layout_soft.xml"));

// No text is cut: every label, button and check box of every view of the
// three layouts holds its text in the width it gets, at 100 % and 125 %.
class LabelFitTest : public ::testing::TestWithParam<std::tuple<const wchar_t*, int>> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(test::LoadSkinFile(test::BuildDir() + L"\\skin.zip")); }
};

TEST_P(LabelFitTest, EveryTextOfEveryViewFitsItsBox) {
  // 96 DPI is 100 % and 120 DPI is 125 %.
  const auto [layout, dpi] = GetParam();
  test::TestWindow window(layout);
  ASSERT_TRUE(window.Create(nullptr, L"labels", WS_POPUP, 0, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT));
  CPaintManager& manager = window.PaintManager();
  manager.SetDPI(dpi);
  auto* tab = dynamic_cast<CTabLayout*>(manager.FindControl(L"TabMain"));
  ASSERT_NE(tab, nullptr);
  int checked = 0;
  // A page has to be selected and laid out before it is measured: controls that are not visible
  // are skipped below, and the text boxes depend on the current layout and DPI.
  for (int page = 0; page < tab->Count(); ++page) {
    tab->SelectItem(page);
    manager.UpdateLayout();
    manager.GetRoot()->ForEach([&](CControl* c) {
      auto* label = dynamic_cast<CLabel*>(c);
      // The cast selects CLabel and whatever derives from it. Hidden and empty ones have no text
      // to cut, so they do not count as checked either.
      if (!label || !label->IsVisible() || label->GetText().empty()) return;
      ++checked;
      // The room is the width of the text rectangle and not of the whole control. Only the width
      // is compared, so text that is too tall would not be noticed.
      const int room = RectWidth(label->TextRect());
      EXPECT_LE(label->MeasureText().cx, room) << "page " << page << ": \"" << WideToUtf8(label->GetText()) << "\"";
    });
  }
  EXPECT_GT(checked, 10);
}

// Three layouts at two DPI values make six runs.
INSTANTIATE_TEST_SUITE_P(AllLayouts, LabelFitTest,
                         ::testing::Combine(::testing::Values(L"Layout/Layout.xml", L"Layout/Layout_soft.xml",
                                                              L"Layout/Uninstall.xml"),
                                            ::testing::Values(96, 120)));

class SkinImagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(test::LoadSkinFile(test::BuildDir() + L"\\skin.zip")); }
};

TEST_F(SkinImagesTest, ImagesHaveTheirSizesAndRasterVariantsScaleExactly) {
  // Sizes are in pixels at scale 100. The variants flag marks the PNG files, whose enlarged
  // versions are checked as well; the SVG files are checked at scale 100 only.
  struct Case {
    const wchar_t* path;
    int width, height;
    bool variants;
  } cases[] = {
      {L"Image/BkView.png", 640, 500, true},     {L"Image/BkView1.png", 640, 500, true},
      {L"Image/InstallBk0.png", 640, 500, true}, {L"Image/InstallBk1.png", 640, 500, true},
      {L"Image/InstallBk2.png", 640, 500, true}, {L"Image/InstallBk3.png", 640, 500, true},
      {L"Image/logo.png", 60, 60, true},         {L"Image/logo16.png", 16, 16, true},
      {L"Image/QRCode.png", 150, 150, true},     {L"Image/logo_border.svg", 180, 180, false},
      {L"Image/BtnInstall.svg", 864, 38, false}, {L"Image/checkbox.svg", 72, 12, false},
      {L"Image/checkbox1.svg", 72, 12, false},   {L"Image/BkPath.svg", 1000, 32, false},
      {L"Image/BtnSelectPath.svg", 152, 34, false}, {L"Image/ProgressBk.svg", 403, 6, false},
      {L"Image/ProgressFore.svg", 403, 6, false}, {L"Image/success.svg", 41, 40, false},
      {L"Image/BtnMin.svg", 24, 24, false},      {L"Image/BtnClose.svg", 24, 24, false},
      {L"Image/BtnMin1.svg", 80, 20, false},     {L"Image/BtnClose1.svg", 80, 20, false},
      {L"Image/BtnCancel.svg", 432, 38, false},
  };
  for (const Case& c : cases) {
    const Image base = CSkinResources::Instance().GetImage(c.path, 100);
    // Stops at a missing image, since its size and variants could not be checked. The path is
    // narrowed character by character for the message, which is enough for these ASCII names.
    ASSERT_TRUE(base) << std::string(c.path, c.path + wcslen(c.path));
    EXPECT_EQ(base.Width(), c.width);
    EXPECT_EQ(base.Height(), c.height);
    if (!c.variants) continue;
    for (int scale : {125, 150}) {
      const Image variant = CSkinResources::Instance().GetImage(c.path, scale);
      // The ratio shows which scale the returned image was made for: 1.25 at 125 and 1.5 at 150.
      EXPECT_DOUBLE_EQ(variant.pixelsPerUnit, scale / 100.0) << "variant present";
      // 150 × 1.25 is 187.5: that one is rounded to the next pixel.
      EXPECT_EQ(variant.Width(), (c.width * scale + 50) / 100);
      // Adding 50 before the integer division rounds to the nearest pixel, with halves going up: a
      // height of 150 at 125 gives (18750 + 50) / 100 = 188, and 16 gives (2000 + 50) / 100 = 20.
      EXPECT_EQ(variant.Height(), (c.height * scale + 50) / 100);
    }
  }
}

}  // namespace
}  // namespace klp::ui
