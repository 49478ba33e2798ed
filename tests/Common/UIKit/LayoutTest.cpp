// The loader's tree and the geometry of the layouts at 100 % and 125 %.
#include <gtest/gtest.h>

#include "Button.h"
#include "Container.h"
#include "KitFixture.h"
#include "LayoutBuilder.h"
#include "Option.h"
#include "Progress.h"
#include "KitSession.h"
#include "Render.h"
#include "RichEdit.h"

namespace klp::ui {
namespace {

class LayoutTest : public test::KitTest {};

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

std::string Describe(const RECT& rc) {
  return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
         std::to_string(rc.bottom);
}

// Get finds a control by name and then casts it dynamically, so nullptr means either that no
// control has the name or that it is of another class. The check on Lbl relies on the second
// meaning, the check on Nowhere bypasses the cast.
TEST_F(LayoutTest, ElementsBecomeControlsOfTheirClass) {
  Open();
  EXPECT_NE(Get<CVerticalLayout>(L"Root"), nullptr);
  EXPECT_NE(Get<CHorizontalLayout>(L"Row"), nullptr);
  EXPECT_NE(Get<CTabLayout>(L"Tabs"), nullptr);
  EXPECT_NE(Get<CButton>(L"Btn"), nullptr);
  EXPECT_NE(Get<COption>(L"Chk"), nullptr);
  EXPECT_NE(Get<CProgress>(L"Prog"), nullptr);
  EXPECT_NE(Get<CRichEdit>(L"Edit"), nullptr);
  EXPECT_EQ(Get<CButton>(L"Lbl"), nullptr) << "a label is no button";
  EXPECT_EQ(window->PaintManager().FindControl(L"Nowhere"), nullptr);
  auto* row = Get<CContainer>(L"Row");
  EXPECT_EQ(CPaintManager::FindSubControl(row, L"Btn"), Get<CControl>(L"Btn"));
  EXPECT_EQ(CPaintManager::FindSubControl(row, L"Prog"), nullptr) << "looked up only inside the row";
  EXPECT_EQ(Get<CControl>(L"Btn")->GetToolTip(), L"Tip");
  EXPECT_EQ(Get<CProgress>(L"Prog")->GetMaxValue(), 100);
}

TEST_F(LayoutTest, WindowTakesTheLayoutsSizeAndGeometryFollowsPaddingInsetAndAlignment) {
  Open();
  RECT client;
  GetClientRect(window->GetHWND(), &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  // The column is 10 to 290 wide and 10 to 190 high. Btn is 24 high in a row of 30, so its top is
  // 10 + (30 - 24) / 2 = 13. Prog is 200 wide in 280, so its left is 10 + (280 - 200) / 2 = 50.
  // Spacer gets 180 less the row's 30, Prog's 6 and its padding of 10, Edit's 30 and the tabs' 20,
  // which is 84: from 40 to 124.
  struct Case {
    const wchar_t* name;
    RECT expected;
  } cases[] = {
      {L"Row", {10, 10, 290, 40}},     // inset 10 all round, fixed height
      {L"Btn", {15, 13, 95, 37}},      // left padding, centred in the row's height
      {L"Chk", {230, 15, 290, 35}},    // pushed right by the stretching gap
      {L"Spacer", {10, 40, 290, 124}}, // takes what the fixed heights leave
      {L"Prog", {50, 124, 250, 130}},  // fixed width, centred by the column
      {L"Edit", {10, 140, 290, 170}},  // after the progress bar's bottom padding
      {L"Tabs", {10, 170, 290, 190}},
      {L"Page1", {10, 170, 290, 190}},
      {L"minbtn", {260, 5, 280, 25}},  // floating, relative to the root
  };
  for (const Case& c : cases) {
    const RECT actual = driver->Rect(c.name);
    // Building the string from a wchar_t range narrows each character on its own, which works only
    // while the names in the table are plain ASCII.
    EXPECT_TRUE(SameRect(actual, c.expected)) << std::string(c.name, c.name + wcslen(c.name)) << " at " << Describe(actual);
  }
}

TEST_F(LayoutTest, FittedLabelIsAsWideAsItsText) {
  Open();
  CControl* label = Get<CControl>(L"Lbl");
  const int before = RectWidth(label->GetPos());
  EXPECT_GT(before, 30);
  label->SetText(L"标签 Label with more words");
  // The layout is run here so that the width read next belongs to the new text. The check asks for
  // a growth of more than 40 pixels, not an exact width, because text width depends on the font.
  window->PaintManager().UpdateLayout();
  EXPECT_GT(RectWidth(label->GetPos()), before + 40);
}

TEST_F(LayoutTest, TabLayoutShowsOnlyTheSelectedPage) {
  Open();
  auto* tabs = Get<CTabLayout>(L"Tabs");
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_FALSE(Get<CControl>(L"Page0")->IsVisible());
  EXPECT_TRUE(Get<CControl>(L"Page1")->IsVisible());
  // The two pages paint different colours, so this pixel shows which page was really drawn, beyond
  // what the visibility flags say. It is sampled again after the switch below.
  EXPECT_EQ(PixelAt(Centre(L"Tabs")), 0x0000FFu);
  EXPECT_TRUE(tabs->SelectItem(Get<CControl>(L"Page0")));
  EXPECT_TRUE(Get<CControl>(L"Page0")->IsVisible());
  EXPECT_FALSE(Get<CControl>(L"Page1")->IsVisible());
  EXPECT_EQ(PixelAt(Centre(L"Tabs")), 0xFF0000u);
  // SelectItem takes a control or an index. A refused index must leave the earlier selection
  // alone, so page 0 is still current afterwards.
  EXPECT_FALSE(tabs->SelectItem(5));
  EXPECT_EQ(tabs->GetCurSel(), 0);
}

TEST_F(LayoutTest, HidingAControlHidesItsSubtreeAndFreesItsSpace) {
  Open();
  Get<CControl>(L"Row")->SetVisible(false);
  window->PaintManager().UpdateLayout();
  EXPECT_FALSE(Get<CControl>(L"Btn")->IsVisible());
  // IsVisible takes the parents into account, while IsOwnVisible reports the control's own flag,
  // which hiding the row does not touch.
  EXPECT_TRUE(Get<CControl>(L"Btn")->IsOwnVisible());
  // The row filled 10 to 40. Once it is hidden, Spacer moves up to the inset at 10.
  EXPECT_EQ(driver->Rect(L"Spacer").top, 10);
}

TEST_F(LayoutTest, OneDpiForAllWindowsScalesSizeGeometryAndImages) {
  Open();
  EXPECT_EQ(PixelAt(Centre(L"Spacer")), 0xFF0000u) << "base image at 100 %";
  // 120 / 96 is 1.25, so the 300 by 200 client area becomes 375 by 250 and the 80 by 24 button
  // becomes 100 by 30. The open window must follow without being created again.
  CPaintManager::SetAllDPI(120);
  EXPECT_EQ(window->PaintManager().ScalePercent(), 125);
  RECT client;
  GetClientRect(window->GetHWND(), &client);
  EXPECT_EQ(client.right, 375);
  EXPECT_EQ(client.bottom, 250);
  const RECT btn = driver->Rect(L"Btn");
  EXPECT_EQ(btn.right - btn.left, 100);
  EXPECT_EQ(btn.bottom - btn.top, 30);
  EXPECT_EQ(PixelAt(Centre(L"Spacer")), 0x00FF00u) << "the @125 variant";
  CPaintManager::SetAllDPI(144);
  EXPECT_EQ(PixelAt(Centre(L"Spacer")), 0x0000FFu) << "the @150 variant";
  CPaintManager::SetAllDPI(168);
  EXPECT_EQ(PixelAt(Centre(L"Spacer")), 0xFF0000u) << "175 %: the base image, scaled";
  // The DPI is shared by all windows, so it has to go back to 96 or later tests would measure
  // scaled geometry. The checks above are EXPECTs, which do not end the test, so this line is
  // reached even when one fails.
  CPaintManager::SetAllDPI(96);
}

TEST(DpiTest, RoundsDownToTheScaleSteps) {
  struct Case {
    int dpi, expected;
  } cases[] = {{72, 72}, {96, 96}, {119, 96}, {120, 120}, {143, 120}, {144, 144}, {170, 168}, {192, 192}, {300, 192}};
  for (const Case& c : cases) EXPECT_EQ(RoundDownDpi(c.dpi), c.expected) << c.dpi;
}

TEST(LayoutBuilderTest, TextThatHoldsNoControlBuildsNothing) {
  CPaintManager manager;
  CLayoutBuilder builder;
  // Three ways to end up without a root: a window with no children, markup that breaks off, and a
  // window whose only child is an unknown element.
  EXPECT_EQ(builder.BuildFromText("<Window size=\"10,10\"/>", manager), nullptr);
  EXPECT_EQ(builder.BuildFromText("<Window><Vertical", manager), nullptr);
  EXPECT_EQ(builder.BuildFromText("<Window><Gadget/></Window>", manager), nullptr);
  auto root = builder.BuildFromText("<Window><Gadget/><Label name=\"L\"/></Window>", manager);
  ASSERT_NE(root, nullptr) << "an unknown element is skipped, the next one is the root";
  EXPECT_EQ(root->GetName(), L"L");
}

}  // namespace
}  // namespace klp::ui
