// The uninstall wizard on the test's thread, over a test script whose events
// record their order and thread, and whose KLPSE_OnUninstall waits until the
// test lets it go. Pictures of the three views go to artifacts/.
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <memory>
#include <mutex>

#include "DebugOutputRecorder.h"
#include "DlgUninstall.h"
#include "KLPScriptEngine.h"
#include "KitFixture.h"
#include "MessageBoxDriver.h"
#include "TestPaths.h"
#include "UiDriver.h"
#include "WizardStartUp.h"

namespace klp::test {
namespace {

// Held for every access to g_events: the worker appends through TestNote while the test thread
// polls through Events().
std::mutex g_mutex;
std::vector<std::pair<std::string, DWORD>> g_events;
// A manual-reset event: once set it stays set until SetUp resets it, so a test may set it before
// the script reaches TestBlock.
HANDLE g_release = nullptr;

int TestNote(lua_State* L) {
  std::lock_guard<std::mutex> hold(g_mutex);
  g_events.emplace_back(luaL_checkstring(L, 1), GetCurrentThreadId());
  return 0;
}

int TestBlock(lua_State*) {
  // The 30-second limit lets the worker go on even if the event is never set.
  WaitForSingleObject(g_release, 30000);
  return 0;
}

// KLPSE_OnUninstall notes itself before it blocks, so Started() turns true while the script is
// still held. The product name here is the one the tests expect in the window title, the question
// and the message box.
const char kScript[] = R"(
global_product_name = "青禾双核浏览器"
global_old_icon = false
function KLPSE_OnUninstall() test_note("KLPSE_OnUninstall") test_block() end
function KLPSE_AfterUninstall() test_note("KLPSE_AfterUninstall") end
)";

class UninstallWizardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadSkinFile(BuildDir() + L"\\skin.zip"));
    lua_State* L = KLPScriptEngine::Instance().State();
    lua_register(L, "test_note", TestNote);
    lua_register(L, "test_block", TestBlock);
    g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The size leaves out the literal's closing zero, which is not part of the script.
    ASSERT_TRUE(KLPScriptEngine::Instance().DoBuffer(kScript, sizeof kScript - 1, "uninstall wizard test"));
  }

  void SetUp() override {
    {
      std::lock_guard<std::mutex> hold(g_mutex);
      // The events outlive a single test, so the last test's entries go before a new window can
      // add its own.
      g_events.clear();
    }
    ResetEvent(g_release);
    wizard = std::make_unique<CDlgUninstall>();
    hwnd = wizard->Create(nullptr, L"", kWizardWindowStyle, 0x100);
    ASSERT_TRUE(hwnd);
    driver = std::make_unique<UiDriver>(hwnd, wizard->PaintManager());
    UiDriver::Pump(50);
  }

  void TearDown() override {
    // The worker is released first, then given up to 10 seconds to reach the done view, and only
    // then is the wizard destroyed. Where no event ran, as after Cancel or a refused worker,
    // Started() is false and the wait ends at once.
    SetEvent(g_release);
    UiDriver::PumpUntil([this] { return Visible(L"VertDoneView") || !IsWindow(hwnd) || !Started(); }, 10000);
    // The driver was built on the wizard's paint manager, so it goes before the wizard.
    driver.reset();
    wizard.reset();
    UiDriver::Pump(20);
  }

  // The events in the order they ran, each with whether it ran on this thread.
  std::vector<std::pair<std::string, bool>> Events() const {
    std::lock_guard<std::mutex> hold(g_mutex);
    std::vector<std::pair<std::string, bool>> events;
    // The thread is compared with the caller's, so true means "on the test's thread" only when the
    // test itself calls this.
    for (const auto& [name, thread] : g_events) events.emplace_back(name, thread == GetCurrentThreadId());
    return events;
  }
  bool Started() const { return !Events().empty(); }
  bool Visible(const std::wstring& name) {
    ui::CControl* c = wizard->PaintManager().FindControl(name);
    // A name that matches no control counts as not visible.
    return c && c->IsVisible();
  }
  void Picture(const wchar_t* name) {
    CreateDirectoryW((BuildDir() + L"\\artifacts").c_str(), nullptr);
    SavePng(Capture(hwnd), BuildDir() + L"\\artifacts\\" + name);
  }

  std::unique_ptr<CDlgUninstall> wizard;
  std::unique_ptr<UiDriver> driver;
  // Keeps its value after the window closes; the tests ask IsWindow whether it still exists.
  HWND hwnd = nullptr;
};

using EventList = std::vector<std::pair<std::string, bool>>;

TEST_F(UninstallWizardTest, ConfirmViewNamesTheProductAndCancelChangesNothing) {
  wchar_t text[64] = L"";
  GetWindowTextW(hwnd, text, 64);
  EXPECT_STREQ(text, L"青禾双核浏览器卸载");
  GetClassNameW(hwnd, text, 64);
  EXPECT_STREQ(text, L"CDlgUninstall");
  EXPECT_TRUE(Visible(L"VertConfirmView"));
  auto* label = dynamic_cast<ui::CLabel*>(wizard->PaintManager().FindControl(L"LabelConfirmText"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->GetText(), L"确定要卸载青禾双核浏览器吗？");
  Picture(L"uninstall-confirm.png");

  ASSERT_TRUE(driver->Click(L"BtnCancel"));
  EXPECT_TRUE(UiDriver::PumpUntil([this] { return !IsWindow(hwnd); }, 5000));
  EXPECT_TRUE(Events().empty());
}

// The uninstaller's window is the kit's too: in a high-contrast theme it
// draws in the system's colours.
TEST_F(UninstallWizardTest, HighContrastThemeRepaintsTheConfirmView) {
  HighContrastTheme theme;
  HighContrastTheme::Announce(hwnd);
  ExpectLooksLikeReference(Capture(hwnd), L"KLPUninstaller", L"uninstall_highcontrast_confirm.png");
}

TEST_F(UninstallWizardTest, UninstallRunsOnAWorkerAndFinishRunsTheLastEventHere) {
  ASSERT_TRUE(driver->Click(L"BtnUninstall"));
  EXPECT_TRUE(UiDriver::PumpUntil([this] { return Started(); }, 5000));
  EXPECT_TRUE(Visible(L"VertUninstallView"));
  EXPECT_FALSE(Visible(L"HorizCaptionBtn"));
  // The script is still held by g_release, so the bar has time to move but must stop short of its
  // maximum.
  UiDriver::Pump(700);
  auto* progress = dynamic_cast<ui::CProgress*>(wizard->PaintManager().FindControl(L"ProgressUninstall"));
  ASSERT_TRUE(progress);
  EXPECT_GT(progress->GetValue(), 0);
  EXPECT_LT(progress->GetValue(), progress->GetMaxValue()) << "the bar waits for the script";
  Picture(L"uninstall-progress.png");

  // Closing now would end the process under the worker: it is refused.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwnd));

  SetEvent(g_release);
  EXPECT_TRUE(UiDriver::PumpUntil([this] { return Visible(L"VertDoneView"); }, 5000));
  EXPECT_EQ(progress->GetValue(), progress->GetMaxValue());
  EXPECT_TRUE(Visible(L"HorizCaptionBtn"));
  Picture(L"uninstall-done.png");
  // False marks the worker's thread. KLPSE_AfterUninstall is absent, as it waits for the finish
  // click.
  EXPECT_EQ(Events(), (EventList{{"KLPSE_OnUninstall", false}}));

  ASSERT_TRUE(driver->Click(L"BtnFinish"));
  EXPECT_TRUE(UiDriver::PumpUntil([this] { return !IsWindow(hwnd); }, 5000));
  EXPECT_EQ(Events(), (EventList{{"KLPSE_OnUninstall", false}, {"KLPSE_AfterUninstall", true}}));
}

TEST_F(UninstallWizardTest, ClosingTheDoneViewAlsoFinishesOnce) {
  // Set before the click, so TestBlock returns at once and the run goes straight through to the
  // done view.
  SetEvent(g_release);
  ASSERT_TRUE(driver->Click(L"BtnUninstall"));
  EXPECT_TRUE(UiDriver::PumpUntil([this] { return Visible(L"VertDoneView"); }, 5000));
  ASSERT_TRUE(driver->Click(L"BtnClose"));
  EXPECT_TRUE(UiDriver::PumpUntil([this] { return !IsWindow(hwnd); }, 5000));
  // The whole list is compared, so a second KLPSE_AfterUninstall would make three entries and
  // fail.
  EXPECT_EQ(Events(), (EventList{{"KLPSE_OnUninstall", false}, {"KLPSE_AfterUninstall", true}}));
}

// The system refuses the wizard's worker thread while this lives.
class RefusedWorker {
 public:
  // startWorker is static and shared by every wizard in the process, so the old starter is kept
  // and put back by the destructor; otherwise later tests could not start a worker.
  RefusedWorker() : saved_(CDlgUninstall::startWorker) {
    CDlgUninstall::startWorker = [](LPTHREAD_START_ROUTINE, void*) -> HANDLE {
      // This code is 8, which the test expects to find in the trace as "err:8".
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    };
  }
  ~RefusedWorker() { CDlgUninstall::startWorker = saved_; }

 private:
  const CDlgUninstall::WorkerStarter saved_;
};

// Without a worker KLPSE_OnUninstall never runs: the wizard says so and
// closes, as the installer's does, and never shows the done view (which
// would tell the user the product is gone).
TEST_F(UninstallWizardTest, AWorkerThatCannotStartEndsTheRunWithAMessage) {
  const RefusedWorker refused;
  DebugOutputRecorder trace;
  MessageBoxDriver boxes(Always(IDOK));
  ASSERT_TRUE(driver->Click(L"BtnUninstall"));
  bool doneShown = false;
  EXPECT_TRUE(UiDriver::PumpUntil(
      [&] {
        // Checked before the view: a closed window ends the wait. Otherwise doneShown latches, so
        // even a brief showing of the done view is caught.
        if (!IsWindow(hwnd)) return true;
        doneShown = doneShown || Visible(L"VertDoneView");
        return false;
      },
      5000));
  EXPECT_FALSE(doneShown);
  // Must hold before the first box is read below.
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, L"卸载程序无法开始卸载，将退出！");
  EXPECT_EQ(boxes.Seen()[0].caption, L"青禾双核浏览器 - 卸载");
  EXPECT_TRUE(Events().empty()) << "neither KLPSE_OnUninstall nor KLPSE_AfterUninstall";
  EXPECT_TRUE(trace.Contains(L"qv CreateThread failed!qv err:8\r\n"));
}

}  // namespace
}  // namespace klp::test
