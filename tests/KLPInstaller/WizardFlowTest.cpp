// The wizard driven like a person: clicks on the controls' rectangles,
// typing into the path box, message boxes answered as a user would.
#include <gtest/gtest.h>

#include <algorithm>

#include "DlgInstall.h"
#include "KLPScriptEngine.h"
#include "MessageBoxDriver.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "WizardFixture.h"

namespace klp::test {
namespace {

using Names = std::vector<std::string>;

// Adds path typing and a pumping wait to the fixture. Window and test share one thread, so the
// wizard only moves on while a test pumps messages.
class WizardFlowTest : public WizardTest {
 protected:
  void TypePath(const std::wstring& path) {
    auto* edit = Get<ui::CRichEdit>(L"EditInstallPath");
    driver->Click(L"EditInstallPath");
    // Selects the whole text, so that the typed path replaces the old one instead of being added
    // to it.
    edit->SetSel(0, -1);
    driver->Type(edit->GetEditWindow(), path);
  }
  // Returns false when the time runs out, so callers must check the result. A plain Sleep here
  // would stall the wizard's own timers and messages.
  bool WaitFor(const std::function<bool()>& done, DWORD ms = 15000) { return UiDriver::PumpUntil(done, ms); }
};

TEST_F(WizardFlowTest, SetUpShowsTitleOptionsAndPathFromTheScript) {
  Open();
  wchar_t title[64] = L"";
  GetWindowTextW(hwnd, title, 64);
  EXPECT_STREQ(title, L"青禾双核浏览器安装");
  wchar_t cls[64] = L"";
  GetClassNameW(hwnd, cls, 64);
  EXPECT_STREQ(cls, L"CDlgInstall");
  RECT rc;
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 640);
  EXPECT_EQ(rc.bottom - rc.top, 500);
  // The script has the default browser and quick launch on and the start menu shortcut off, so a
  // box that ignored its global would show here.
  EXPECT_TRUE(Get<ui::COption>(L"CheckSetDefaultCtrl")->IsSelected());
  EXPECT_FALSE(Get<ui::COption>(L"CheckStartMenuShortcutCtrl")->IsSelected());
  EXPECT_TRUE(Get<ui::COption>(L"CheckQuickLaunchCtrl")->IsSelected());
  EXPECT_FALSE(Get<ui::COption>(L"CheckShouldStartWithWindowsCtrl")->IsSelected());
  // SetUp put this path into global_install_path; the edit box must show it unchanged.
  EXPECT_EQ(Get<ui::CRichEdit>(L"EditInstallPath")->GetText(), *temp / L"Corvo");
  EXPECT_TRUE(Visible(L"VertInitView"));
  EXPECT_TRUE(Events().empty());
}

// The licence page opens in the signed-in user's browser: the system's
// explorer.exe is asked to open it, not the shell of the elevated installer.
TEST_F(WizardFlowTest, LicenceLinkOpensThePageThroughTheSystemsExplorer) {
  Configure("global_licence_url = 'https://licence.corvo.example/terms'");
  Open();
  const wchar_t kExplorerLog[] = L"C:\\klp-explorer.log";
  // The log is removed first, so a line from an earlier run cannot satisfy the search below.
  DeleteFileW(kExplorerLog);
  driver->Click(L"BtnLicenceLink");
  wchar_t windows[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  // The expected command line is the full path of explorer.exe in quotes, a space, and the page's
  // address in quotes. It is searched for as a part of the log, which may hold other lines.
  const std::string expected = WideToUtf8(L"\"" + std::wstring(windows) + L"\\explorer.exe\" ") +
                               "\"https://licence.corvo.example/terms\"";
  EXPECT_TRUE(WaitFor([&] { return ReadFile(kExplorerLog).find(expected) != std::string::npos; }, 10000))
      << ReadFile(kExplorerLog);
  EXPECT_TRUE(Events().empty());
}

TEST_F(WizardFlowTest, UncheckingTheLicenceDisablesInstall) {
  Open();
  auto* install = Get<ui::CButton>(L"BtnInstall");
  EXPECT_TRUE(install->IsEnabled());
  driver->Click(L"CheckLicenceCtrl");
  EXPECT_FALSE(Get<ui::COption>(L"CheckLicenceCtrl")->IsSelected());
  EXPECT_FALSE(install->IsEnabled());
  // The click is still sent to the button's place, which shows that the disabled state stops it
  // and not just the look.
  driver->Click(L"BtnInstall");
  EXPECT_TRUE(Events().empty()) << "a disabled button starts nothing";
  driver->Click(L"CheckLicenceCtrl");
  EXPECT_TRUE(install->IsEnabled());
}

TEST_F(WizardFlowTest, CloseOnTheOptionsViewAsksCancelStaysOkEndsWithoutEvents) {
  Open();
  int answer = IDCANCEL;
  // The answer is captured by reference, so the same driver cancels the first question and accepts
  // the second.
  MessageBoxDriver boxes([&answer](const MessageBoxInfo&) { return answer; });
  driver->Click(L"BtnClose");
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].caption, L"提醒");
  EXPECT_EQ(boxes.Seen()[0].text, L"您确定要退出安装程序？");
  EXPECT_TRUE(boxes.Seen()[0].HasButton(IDCANCEL));
  // Gives a close that was wrongly posted after Cancel the time to arrive before the window is
  // checked.
  UiDriver::Pump(100);
  EXPECT_FALSE(WindowGone());
  answer = IDOK;
  driver->Click(L"BtnClose");
  EXPECT_TRUE(WaitFor([this] { return WindowGone(); }, 3000));
  EXPECT_TRUE(Events().empty());
}

TEST_F(WizardFlowTest, InvalidPathsAreRefusedAndNothingIsWritten) {
  Open();
  MessageBoxDriver boxes(Always(IDOK));
  const std::wstring before = KLPScriptEngine::Instance().GetGlobalString("global_install_path");
  // A relative path, a network share and an empty path are each refused with the same message. The
  // three boxes are counted after the loop, so a path that was let through shows as a missing box.
  for (const wchar_t* path : {L"relative\\Corvo", L"\\\\server\\share\\Corvo", L""}) {
    TypePath(path);
    driver->Click(L"BtnInstall");
  }
  ASSERT_EQ(boxes.Seen().size(), 3u);
  for (const auto& box : boxes.Seen()) {
    EXPECT_EQ(box.caption, L"错误");
    EXPECT_EQ(box.text, L"安装路径非法，请重新修改！");
  }
  // A refused path must not reach the script, where the install events would read it.
  EXPECT_EQ(KLPScriptEngine::Instance().GetGlobalString("global_install_path"), before);
  EXPECT_TRUE(Visible(L"VertInitView"));
  EXPECT_TRUE(Events().empty());
}

TEST_F(WizardFlowTest, NotEnoughDiskSpaceCreatesTheFolderAndRefusesWithTheAmount) {
  // 14 digits: the most a script number keeps in its decimal text.
  Configure("global_need_disk_space = 68719476736000");
  // 68719476736000 bytes divided by 1048576 gives the 65536000.00 MB in the message, far more than
  // a usual disk has free.
  Open();
  MessageBoxDriver boxes(Always(IDOK));
  // Neither of the two levels exists yet, so the check has to create the parent folder as well.
  const std::wstring path = *temp / L"Deep\\Corvo";
  TypePath(path);
  driver->Click(L"BtnInstall");
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].caption, L"提示");
  EXPECT_EQ(boxes.Seen()[0].text, L"磁盘剩余可用空间不足,安装程序需要65536000.00MB的空间来完成安装！");
  EXPECT_TRUE(Exists(path)) << "the path check made the folder";
  EXPECT_TRUE(Events().empty());
}

TEST_F(WizardFlowTest, FullInstallRunsTheEventsInOrderAndFinishesWithStart) {
  Open();
  // The trailing backslash is deliberate: the script must receive the path without it, as the
  // comparison with path.substr below expects.
  const std::wstring path = *temp / L"Apps\\Corvo\\";
  TypePath(path);
  // Turns the option from its default of true to false. The two options left alone must keep their
  // script values, which shows that each box writes its own global.
  driver->Click(L"CheckSetDefaultCtrl");
  driver->Click(L"BtnInstall");
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  EXPECT_TRUE(Visible(L"VertInstallView"));
  EXPECT_FALSE(Visible(L"HorizCaptionBtn")) << "no closing while installing";
  // From here the worker is inside KLPSE_OnInstall and stays there until ReleaseInstall.
  ASSERT_TRUE(WaitFor([this] { return InEvent(); }));
  ReleaseInstall();
  ASSERT_TRUE(WaitFor([this] { return Visible(L"VertCompleteView"); }));
  EXPECT_TRUE(Visible(L"HorizCaptionBtn"));
  EXPECT_EQ(Get<ui::CLabel>(L"LabelInstallValue")->GetText(), L"安装中...  (100%)");
  EXPECT_EQ(wizard->PaintManager().GetFocus(), Get<ui::CControl>(L"BtnStart"));
  EXPECT_EQ(engine.GetGlobalString("global_install_path"), path.substr(0, path.size() - 1));
  EXPECT_FALSE(engine.GetGlobalBool("global_setdefaultbrowser"));
  EXPECT_FALSE(engine.GetGlobalBool("global_create_startmenushortcut"));
  EXPECT_TRUE(engine.GetGlobalBool("global_create_quicklaunch"));
  EXPECT_EQ(engine.GetGlobalInt("global_install_progress_pos"), 100);
  // KLPSE_AfterComplete is still missing at this point; it runs only after the start button below
  // is clicked.
  EXPECT_EQ(EventNames(), (Names{"KLPSE_BeforeInstall", "KLPSE_OnInstall", "KLPSE_BeforeComplete"}));

  driver->Click(L"BtnStart");
  EXPECT_TRUE(WaitFor([this] { return WindowGone(); }, 3000));
  // The second value of each pair tells whether the event ran on the window's thread. The worker
  // runs just the two middle events, while the first and the last belong to the window.
  const auto events = Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[3].first, "KLPSE_AfterComplete");
  EXPECT_TRUE(events[0].second) << "BeforeInstall on the window's thread";
  EXPECT_FALSE(events[1].second) << "OnInstall on the worker";
  EXPECT_FALSE(events[2].second) << "BeforeComplete on the worker";
  EXPECT_TRUE(events[3].second) << "AfterComplete on the window's thread";
}

// Alt+F4, the taskbar's "Close window" or another program's WM_CLOSE while
// the worker is inside an event: the window stays, and the run finishes.
TEST_F(WizardFlowTest, CloseRequestsWhileTheWorkerRunsAreIgnored) {
  // Without the finished view the run closes the window by itself, so the test sees that the
  // ignored requests did not keep it from ending.
  Configure("global_show_completewindow = false");
  Open();
  driver->Click(L"BtnInstall");
  ASSERT_TRUE(WaitFor([this] { return InEvent(); }));
  // The two requests take different ways in: the system command normally leads to WM_CLOSE through
  // the default window procedure, and the second message arrives there directly.
  PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  // Both messages are only posted, so they have to be pumped before the window's survival means
  // anything.
  UiDriver::Pump(500);
  EXPECT_FALSE(WindowGone());
  EXPECT_TRUE(InEvent());
  ReleaseInstall();
  ASSERT_TRUE(WaitFor([this] { return WindowGone(); }));
  EXPECT_EQ(EventNames(),
            (Names{"KLPSE_BeforeInstall", "KLPSE_OnInstall", "KLPSE_BeforeComplete", "KLPSE_AfterComplete"}));
}

// Without a worker nothing would end the run: the wizard says so and closes.
TEST_F(WizardFlowTest, AWorkerThatCannotStartEndsTheRunWithAMessage) {
  // The starter is a static member shared by all wizards, so the real one is kept to be put back.
  const CDlgInstall::WorkerStarter saved = CDlgInstall::startWorker;
  // A null handle is how CreateThread reports failure.
  CDlgInstall::startWorker = [](LPTHREAD_START_ROUTINE, void*) -> HANDLE { return nullptr; };
  Open();
  MessageBoxDriver boxes(Always(IDOK));
  driver->Click(L"BtnInstall");
  EXPECT_TRUE(WaitFor([this] { return WindowGone(); }));
  // Restored before the ASSERT below, which would leave the test early and hand the failing
  // starter to the tests that follow.
  CDlgInstall::startWorker = saved;
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, L"安装程序无法开始安装，将退出！");
  EXPECT_EQ(boxes.Seen()[0].caption, L"青禾双核浏览器 - 安装");
  // KLPSE_BeforeInstall runs on the window's thread before the worker is started, so it is the one
  // event that still happens.
  EXPECT_EQ(EventNames(), (Names{"KLPSE_BeforeInstall"}));
}

TEST_F(WizardFlowTest, CloseOnTheFinishedViewAsksNothingAndSkipsAfterComplete) {
  Open();
  MessageBoxDriver boxes(Always(IDOK));
  driver->Click(L"BtnInstall");
  // The worker may not have reached test_block yet. The release event stays set, so it then passes
  // without waiting.
  ReleaseInstall();
  ASSERT_TRUE(WaitFor([this] { return Visible(L"VertCompleteView"); }));
  driver->Click(L"BtnClose");
  EXPECT_TRUE(WaitFor([this] { return WindowGone(); }, 3000));
  // The same button asks a question on the options view; once the install is done there is nothing
  // left to cancel.
  EXPECT_TRUE(boxes.Seen().empty());
  EXPECT_EQ(EventNames(), (Names{"KLPSE_BeforeInstall", "KLPSE_OnInstall", "KLPSE_BeforeComplete"}));
}

TEST_F(WizardFlowTest, WithoutTheFinishedViewTheWizardHidesFinishesAndCloses) {
  Configure("global_show_completewindow = false");
  Open();
  driver->Click(L"BtnInstall");
  ReleaseInstall();
  ASSERT_TRUE(WaitFor([this] { return WindowGone(); }));
  // KLPSE_AfterComplete follows although nobody clicked the start button, unlike a close on the
  // finished view.
  EXPECT_EQ(EventNames(),
            (Names{"KLPSE_BeforeInstall", "KLPSE_OnInstall", "KLPSE_BeforeComplete", "KLPSE_AfterComplete"}));
}

TEST_F(WizardFlowTest, UpgradeStartsByItselfWithTheUpgradeWording) {
  // Must come before Open, because the upgrade already starts while the window is being created.
  Configure("global_update_install = true");
  Open();
  ASSERT_FALSE(EventNames().empty());
  EXPECT_EQ(EventNames()[0], "KLPSE_BeforeInstall") << "started while the window was set up";
  EXPECT_TRUE(Visible(L"VertInstallView"));
  ASSERT_TRUE(WaitFor([this] { return Get<ui::CProgress>(L"ProgressInstall")->GetValue() >= 2; }));
  // The first 14 characters end at the opening bracket, which leaves out the percentage that keeps
  // changing. The install is still held here; TearDown releases it.
  EXPECT_EQ(Get<ui::CLabel>(L"LabelInstallValue")->GetText().substr(0, 14), L"正在升级，请稍等...  (");
}

TEST_F(WizardFlowTest, ProgressTicksDuringALongEventWithoutTouchingTheScriptState) {
  Open();
  driver->Click(L"BtnInstall");
  ASSERT_TRUE(WaitFor([this] { return InEvent(); }));
  // Let the event run for several seconds while the bar moves and the
  // background rotates; record what the window shows.
  auto* view = Get<ui::CControl>(L"VertInstallView");
  auto* bar = Get<ui::CProgress>(L"ProgressInstall");
  // The list starts with the picture shown now, so three turns make the four entries asserted
  // below.
  std::vector<std::wstring> backgrounds{view->GetBkImage()};
  std::vector<int> values;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 7500) {  // three turns of the 2-second background, with room
    UiDriver::Pump(50);
    if (view->GetBkImage() != backgrounds.back()) backgrounds.push_back(view->GetBkImage());
    // A value is stored only when it differs from the last one, so the size counts movements of
    // the bar and not samples.
    if (values.empty() || bar->GetValue() != values.back()) values.push_back(bar->GetValue());
  }
  EXPECT_TRUE(InEvent());
  EXPECT_GE(values.size(), 15u) << "the bar kept moving during the event";
  ASSERT_GE(backgrounds.size(), 4u);
  for (size_t i = 1; i < backgrounds.size(); ++i) {
    // The prefix Image/InstallBk is 15 characters long, so index 15 is the picture's digit. An
    // earlier name that does not end in g gives -1, and the order is not checked for that pair.
    const int previous = backgrounds[i - 1].back() == L'g' ? backgrounds[i - 1][15] - L'0' : -1;
    const int current = backgrounds[i][15] - L'0';
    EXPECT_EQ(backgrounds[i].substr(0, 15), L"Image/InstallBk");
    // The digits run from 0 to 3 and wrap: after 3 comes (3 + 1) % 4 = 0.
    if (previous >= 0) EXPECT_EQ(current, (previous + 1) % 4) << "rotation in order";
  }
  ReleaseInstall();
  ASSERT_TRUE(WaitFor([this] { return Visible(L"VertCompleteView"); }));
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  // The script sets this flag when the position differs before and after test_block. The bar moved
  // during that time, so its movement must come from the wizard's own values.
  EXPECT_FALSE(engine.GetGlobalBool("pos_changed_in_event")) << "the wizard wrote into the state during the event";
  // The script started with nil here, so the run itself wrote the 100, outside the blocked event.
  EXPECT_EQ(engine.GetGlobalInt("global_install_progress_pos"), 100);
  EXPECT_GT(engine.GetGlobalInt("global_install_progress_elapse"), -1);
}

}  // namespace
}  // namespace klp::test
