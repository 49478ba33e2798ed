// Input as a person gives it: hover, press, click, keys, focus, the text
// box; and what the kit sends back: states, notifications, timers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Button.h"
#include "KitFixture.h"
#include "MessageBoxDriver.h"
#include "TestPaths.h"
#include "Option.h"
#include "RichEdit.h"

namespace klp::ui {
namespace {

using test::UiDriver;

// Mouse input goes straight to the window as messages in client coordinates. SendMessageW returns
// once the window has handled the message, so a test can read pixels or notification counts on the
// next line without pumping.
class InputTest : public test::KitTest {
 protected:
  LPARAM At(POINT pt) { return MAKELPARAM(pt.x, pt.y); }
  // Only the press carries MK_LBUTTON. A move sent between press and release looks like a plain
  // hover, so a drag is told only by the order of the messages.
  void Send(UINT msg, POINT pt) { SendMessageW(window->GetHWND(), msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, At(pt)); }
};

// Each of the four states expects a different colour, so one pixel is enough to tell them apart.
// The steps build on each other: the pointer must be over the button before the press.
TEST_F(InputTest, ButtonSpriteFollowsHoverPressAndDisable) {
  Open();
  const POINT btn = Centre(L"Btn");
  const POINT inside{btn.x - 30, btn.y};  // off the button's text
  EXPECT_EQ(PixelAt(inside), 0xFF0000u) << "normal";
  Send(WM_MOUSEMOVE, inside);
  EXPECT_EQ(PixelAt(inside), 0x00FF00u) << "hot";
  Send(WM_LBUTTONDOWN, inside);
  EXPECT_EQ(PixelAt(inside), 0x0000FFu) << "pushed";
  Send(WM_LBUTTONUP, inside);
  // The pointer still rests on the button here, so the disabled image has to win over the hot one.
  Get<CControl>(L"Btn")->SetEnabled(false);
  EXPECT_EQ(PixelAt(inside), 0x808080u) << "disabled";
}

TEST_F(InputTest, ClickIsAReleaseOverThePressedButton) {
  Open();
  const POINT btn = Centre(L"Btn");
  driver->ClickAt(btn);
  EXPECT_EQ(window->Count(L"click", L"Btn"), 1);

  // Pressed, dragged away, released elsewhere: no click.
  Send(WM_MOUSEMOVE, btn);
  Send(WM_LBUTTONDOWN, btn);
  // The count stays at the 1 left by the first click, so the release at the new place must add
  // nothing.
  Send(WM_MOUSEMOVE, {btn.x, btn.y + 80});
  Send(WM_LBUTTONUP, {btn.x, btn.y + 80});
  EXPECT_EQ(window->Count(L"click", L"Btn"), 1);

  Get<CControl>(L"Btn")->SetEnabled(false);
  driver->ClickAt(btn);
  EXPECT_EQ(window->Count(L"click", L"Btn"), 1) << "a disabled button takes no click";
  EXPECT_FALSE(Get<CControl>(L"Btn")->Activate());
  Get<CControl>(L"Btn")->SetVisible(false);
  // Enabled again while hidden, so that only the hidden state can explain the refusal.
  Get<CControl>(L"Btn")->SetEnabled(true);
  EXPECT_FALSE(Get<CControl>(L"Btn")->Activate()) << "nor a hidden one";
}

TEST_F(InputTest, OptionTogglesAndReportsEveryChange) {
  Open();
  auto* option = Get<COption>(L"Chk");
  // Near the left edge at mid-height; the same point is clicked and then sampled for its colour.
  const POINT box{driver->Rect(L"Chk").left + 5, Centre(L"Chk").y};
  EXPECT_FALSE(option->IsSelected());
  EXPECT_EQ(PixelAt(box), 0xFF0000u);
  driver->ClickAt(box);
  EXPECT_TRUE(option->IsSelected());
  EXPECT_EQ(window->Count(L"selectchanged", L"Chk"), 1);
  Send(WM_MOUSEMOVE, {1, 100});  // away, so the hot state does not hide it
  EXPECT_EQ(PixelAt(box), 0x0000FFu) << "selected image";
  option->Selected(true);
  EXPECT_EQ(window->Count(L"selectchanged", L"Chk"), 1) << "no change, no notification";
  // A change made from code notifies just as a click does, taking the count from 1 to 2.
  option->Selected(false);
  EXPECT_EQ(window->Count(L"selectchanged", L"Chk"), 2);
}

TEST_F(InputTest, TabMovesTheFocusAndSpaceOrReturnActivate) {
  Open();
  auto* btn = Get<CControl>(L"Btn");
  btn->SetFocus();
  driver->Key(VK_SPACE);
  driver->Key(VK_RETURN);
  EXPECT_EQ(window->Count(L"click", L"Btn"), 2);
  driver->Key(VK_TAB);
  EXPECT_EQ(window->PaintManager().GetFocus(), Get<CControl>(L"Chk"));
  driver->Key(VK_SPACE);
  EXPECT_TRUE(Get<COption>(L"Chk")->IsSelected());
  driver->Key(VK_TAB);
  EXPECT_EQ(window->PaintManager().GetFocus(), Get<CControl>(L"Edit"));
  // Two focuses are involved: the paint manager's own, checked above, and the system's, which must
  // move to the edit window because that is where Windows delivers the keys.
  EXPECT_EQ(GetFocus(), Get<CRichEdit>(L"Edit")->GetEditWindow()) << "keys now go to the text box";
}

// Return and Escape reach the layout's default and cancel buttons unless a
// button has the focus; a hidden button is never pressed.
TEST_F(InputTest, ReturnAndEscapePressTheDefaultAndCancelButtons) {
  // With Chk focused, Return presses Chk and not the default Btn; with Edit focused or nothing, it
  // falls through to Btn. The last case hides minbtn, so Escape must click nothing.
  struct Case {
    const wchar_t* focus;
    WPARAM key;
    bool cancelHidden;
    const wchar_t* pressed;  // null: nothing
  } cases[] = {
      {nullptr, VK_RETURN, false, L"Btn"},   {L"Edit", VK_RETURN, false, L"Btn"},
      {L"Chk", VK_RETURN, false, L"Chk"},    {nullptr, VK_ESCAPE, false, L"minbtn"},
      {L"Edit", VK_ESCAPE, false, L"minbtn"}, {nullptr, VK_ESCAPE, true, nullptr},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "focus " << (c.focus ? "on a control" : "nowhere") << ", key " << c.key);
    ShowWindow(window->GetHWND(), SW_RESTORE);  // the cancel button minimises
    // All cases share one window, so the notes are emptied and the button's visibility set afresh
    // each time; otherwise one case's clicks would count in the next.
    window->notes.clear();
    Get<CControl>(L"minbtn")->SetVisible(!c.cancelHidden);
    window->PaintManager().SetFocus(c.focus ? Get<CControl>(c.focus) : nullptr);
    UiDriver::Pump(20);
    driver->Key(c.key);
    std::vector<std::wstring> clicked;
    for (const auto& note : window->notes) {
      if (note.type == L"click") clicked.push_back(note.sender);
    }
    // Comparing the whole list also catches a second click or one from another button.
    EXPECT_EQ(clicked, c.pressed ? std::vector<std::wstring>{c.pressed} : std::vector<std::wstring>{});
  }
}

// The focused control carries a dotted mark just outside its rectangle.
TEST_F(InputTest, FocusedControlCarriesAMarkAroundIt) {
  Open();
  const RECT btn = driver->Rect(L"Btn");
  // Searches the column three pixels left of the button over its full height, since a dotted line
  // leaves gaps and a single pixel could fall in one. The mask drops the top byte before the
  // colours are compared.
  auto marked = [&] {
    const test::Screenshot shot = test::Capture(window->GetHWND());
    for (LONG y = btn.top; y < btn.bottom; ++y) {
      if ((shot.At(btn.left - 3, y) & 0xFFFFFF) == 0x333333u) return true;
    }
    return false;
  };
  EXPECT_FALSE(marked());
  Get<CControl>(L"Btn")->SetFocus();
  EXPECT_TRUE(marked());
  driver->Key(VK_TAB);
  EXPECT_FALSE(marked()) << "the mark goes with the focus";
}

TEST_F(InputTest, TextBoxTakesTypingSelectionPasteAndNoReturn) {
  Open();
  auto* edit = Get<CRichEdit>(L"Edit");
  HWND box = edit->GetEditWindow();
  ASSERT_TRUE(IsWindowVisible(box));
  RECT onScreen;
  GetWindowRect(box, &onScreen);
  // Maps the rectangle as two points from screen to client coordinates, the space the control's
  // rectangle is compared in.
  MapWindowPoints(nullptr, window->GetHWND(), reinterpret_cast<POINT*>(&onScreen), 2);
  const RECT control = driver->Rect(L"Edit");
  EXPECT_GE(onScreen.left, control.left + 5);
  EXPECT_LE(onScreen.bottom, control.bottom - 5) << "inside the text padding";

  driver->ClickAt(Centre(L"Edit"));
  EXPECT_EQ(GetFocus(), box);
  driver->Type(box, L"D:\\应用");
  EXPECT_EQ(edit->GetText(), L"D:\\应用");
  driver->Key(VK_RETURN);
  EXPECT_EQ(edit->GetText(), L"D:\\应用") << "a single line";

  // Selects from index 3 to the end: "D:\" is three characters, so only the folder name after it
  // is replaced.
  edit->SetSel(3, -1);
  driver->Type(box, L"Apps\\青禾");
  EXPECT_EQ(edit->GetText(), L"D:\\Apps\\青禾") << "typing replaces the selection";

  ASSERT_TRUE(OpenClipboard(window->GetHWND()));
  EmptyClipboard();
  const std::wstring pasted = L"\\浏览器";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
  memcpy(GlobalLock(memory), pasted.c_str(), (pasted.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  // Once this succeeds the system owns the memory, so the test must neither free nor write it
  // afterwards.
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  edit->SetSel(-1, -1);
  SendMessageW(box, WM_PASTE, 0, 0);
  EXPECT_EQ(edit->GetText(), L"D:\\Apps\\青禾\\浏览器");

  // The other direction: text set on the control has to show up in the edit window itself.
  edit->SetText(L"C:\\Program Files\\Corvo");
  wchar_t shown[MAX_PATH] = L"";
  GetWindowTextW(box, shown, MAX_PATH);
  EXPECT_STREQ(shown, L"C:\\Program Files\\Corvo");
}

TEST_F(InputTest, TextBoxWindowFollowsTheVisibilityOfItsControl) {
  Open();
  HWND box = Get<CRichEdit>(L"Edit")->GetEditWindow();
  EXPECT_TRUE(IsWindowVisible(box));
  // Root is hidden, not the text box, so the change has to reach the separate edit window through
  // the control tree. The layout is updated before each check.
  Get<CControl>(L"Root")->SetVisible(false);
  window->PaintManager().UpdateLayout();
  EXPECT_FALSE(IsWindowVisible(box));
  Get<CControl>(L"Root")->SetVisible(true);
  window->PaintManager().UpdateLayout();
  EXPECT_TRUE(IsWindowVisible(box));
}

TEST_F(InputTest, ControlTimersNotifyWithTheirSenderAndIdUntilStopped) {
  Open();
  CControl* prog = Get<CControl>(L"Prog");
  CControl* tabs = Get<CControl>(L"Tabs");
  ASSERT_TRUE(prog->SetTimer(1990, 30));
  ASSERT_TRUE(tabs->SetTimer(1989, 30));
  // Counts the notes where type, sender and id all agree; each comparison adds 0 or 1.
  auto ticks = [this](const wchar_t* sender, WPARAM id) {
    int n = 0;
    for (const auto& note : window->notes) n += note.type == L"timer" && note.sender == sender && note.wParam == id;
    return n;
  };
  EXPECT_TRUE(UiDriver::PumpUntil([&] { return ticks(L"Prog", 1990) >= 3 && ticks(L"Tabs", 1989) >= 3; }, 3000));
  prog->KillTimer(1990);
  // Taken after KillTimer, so earlier ticks do not matter. The 200 ms that follow span more than
  // six periods of 30 ms, enough for a timer still running to show.
  const int stopped = ticks(L"Prog", 1990);
  UiDriver::Pump(200);
  EXPECT_EQ(ticks(L"Prog", 1990), stopped);
  EXPECT_GT(ticks(L"Tabs", 1989), 4) << "the other control's timer goes on";
  // The crossed pairs must stay at zero: neither control may report the other's id.
  EXPECT_EQ(ticks(L"Prog", 1989) + ticks(L"Tabs", 1990), 0);
}

TEST_F(InputTest, CaptionAreaDragsExceptWhereAControlTakesClicks) {
  Open();
  // WM_NCHITTEST carries screen coordinates, so the client point is converted first; it is passed
  // by value, leaving the caller's copy alone.
  auto hitTest = [this](POINT client) {
    ClientToScreen(window->GetHWND(), &client);
    return SendMessageW(window->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(client.x, client.y));
  };
  EXPECT_EQ(hitTest({150, 5}), HTCAPTION);
  EXPECT_EQ(hitTest(Centre(L"Btn")), HTCLIENT);
  EXPECT_EQ(hitTest(Centre(L"minbtn")), HTCLIENT);
  EXPECT_EQ(hitTest({150, 60}), HTCLIENT) << "below the caption";
  EXPECT_EQ(GetWindowLongW(window->GetHWND(), GWL_STYLE) & WS_CAPTION, 0) << "the system caption is gone";
}

TEST_F(InputTest, MinButtonMinimisesByDefault) {
  Open();
  driver->Click(L"minbtn");
  EXPECT_TRUE(UiDriver::PumpUntil([this] { return IsIconic(window->GetHWND()) != FALSE; }, 2000));
}

TEST_F(InputTest, AnExceptionInAHandlerStaysInTheWindowProcedure) {
  Open();
  window->onNotify = [](TNotify& msg) {
    if (msg.type == L"click") throw std::runtime_error("handler failed");
  };
  driver->Click(L"Btn");
  // The second click shows that the window still dispatches after the first throw. Both are
  // counted, so a note is recorded even when the handler throws.
  driver->Click(L"Btn");
  EXPECT_TRUE(IsWindow(window->GetHWND()));
  EXPECT_EQ(window->Count(L"click", L"Btn"), 2);
}

// The block runs in a child process because the kit is expected to end it. The child reports
// through its exit code and stderr, and both must match: code 7 would mean that Create had
// returned.
TEST(LayoutFailureTest, MissingLayoutTellsTheUserAndEndsWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        test::MessageBoxDriver boxes([](const test::MessageBoxInfo& box) {
          const bool ok = box.caption == L"Duilib" && box.text == L"加载资源文件失败：Layout/Missing.xml";
          fprintf(stderr, ok ? "failure box as expected\n" : "unexpected box\n");
          fflush(stderr);
          return IDOK;
        });
        ASSERT_TRUE(test::LoadSkinFile(test::BuildDir() + L"\\tests\\uikit-test-skin.zip"));
        test::TestWindow broken(L"Layout/Missing.xml");
        broken.Create(nullptr, L"", WS_POPUP, 0);
        _exit(7);  // not reached when the kit ends the process
      },
      ::testing::ExitedWithCode(1), "failure box as expected");
}

TEST(LayoutFailureTest, LayoutThatIsNotXmlEndsTheSameWay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        test::MessageBoxDriver boxes([](const test::MessageBoxInfo& box) {
          // Only the expected text prints the line the test looks for; any other box leaves it out
          // and the match fails.
          if (box.text == L"加载资源文件失败：Layout/Broken.xml") fprintf(stderr, "broken layout reported\n");
          fflush(stderr);
          return IDOK;
        });
        ASSERT_TRUE(test::LoadSkinFile(test::BuildDir() + L"\\tests\\uikit-test-skin.zip"));
        test::TestWindow broken(L"Layout/Broken.xml");
        broken.Create(nullptr, L"", WS_POPUP, 0);
        _exit(7);
      },
      ::testing::ExitedWithCode(1), "broken layout reported");
}

}  // namespace
}  // namespace klp::ui
