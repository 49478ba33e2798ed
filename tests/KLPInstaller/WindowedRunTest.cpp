// The packed installer's windowed run as a process: the wizard opens from
// the skin resource, runs the install and ends the process with code 0; a
// second start brings it forward; a skin package without the layout ends it
// with the kit's box and code 1; a downloader package fetches its offer from
// the local service that tests/KLPInstaller/offer-server runs beside this
// program.
#include <windows.h>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FolderWalk.h"
#include "MessageBoxDriver.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

HWND WaitForWizard(DWORD ms) {
  for (DWORD waited = 0; waited < ScaledWait(ms); waited += 50) {
    if (HWND window = FindWindowW(L"CDlgInstall", nullptr)) return window;
    Sleep(50);
  }
  return nullptr;
}

std::wstring PackedSetup(const wchar_t* name) { return BuildDir() + L"\\tests\\" + name; }

// Waits until the wizard has run its set-up (its title is set).
bool WaitForSetUp(HWND wizard) {
  wchar_t title[64] = L"";
  return WaitUntil([&] { return GetWindowTextW(wizard, title, 64) > 0; }, 5000);
}

// Mouse down and up at a point of the window's client area.
void ClickAt(HWND window, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  PostMessageW(window, WM_MOUSEMOVE, 0, at);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// The offer logos of running installers: each in a folder of its run's own
// in the Windows temp folder, both named by the system from "LOG" (the
// system takes three letters of the prefix "LOGO").
int LogoFiles() {
  wchar_t windows[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring temp = std::wstring(windows) + L"\\Temp";
  int count = 0;
  for (const FolderEntry& folder : FindEntries(temp, L"LOG*.tmp")) {
    count += static_cast<int>(FindEntries(folder.path, L"LOG*.tmp").size());
  }
  return count;
}

// The install script's last file; the tests run in this order on one machine.
const std::wstring kInstalled = ProgramFilesDir() + L"\\Corvo\\Uninst.dar1";

// Starts the packed setup, checks that its normal wizard waits for the
// user, and closes it with the close button and OK to the question: the
// process ends with code 0.
void CloseTheWaitingWizard(const wchar_t* setupName) {
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  ChildProcess setup(PackedSetup(setupName));
  HWND wizard = WaitForWizard(30000);
  ASSERT_NE(wizard, nullptr);
  // The window exists from its creation on; the title comes with its set-up.
  ASSERT_TRUE(WaitForSetUp(wizard));
  wchar_t title[64] = L"";
  GetWindowTextW(wizard, title, 64);
  EXPECT_STREQ(title, L"青禾双核浏览器安装");
  EXPECT_EQ(setup.Wait(500), static_cast<DWORD>(STILL_ACTIVE)) << "the wizard waits for the user";
  // The close button's place in the layout: caption row 20..620 x 20..60,
  // a 24-pixel button 8 pixels in from its right end.
  ClickAt(wizard, 600, 40);
  EXPECT_EQ(setup.Wait(20000), 0u);
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, L"您确定要退出安装程序？");
}

TEST(WindowedRunTest, ClosingTheWizardAfterTheQuestionEndsWithCodeZero) {
  CloseTheWaitingWizard(L"CorvoSetup-wizard.exe");
  EXPECT_FALSE(Exists(kInstalled)) << "nothing was installed";
}

TEST(WindowedRunTest, UpgradeRunInstallsByItselfAndEndsWithCodeZero) {
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  ChildProcess setup(PackedSetup(L"CorvoSetup-upgrade.exe"));
  ASSERT_NE(setup.id(), 0u);
  EXPECT_NE(WaitForWizard(20000), nullptr) << "the wizard window of class CDlgInstall";
  EXPECT_EQ(setup.Wait(120000), 0u);
  EXPECT_TRUE(boxes.Seen().empty());
  EXPECT_TRUE(Exists(kInstalled)) << "a real install through the wizard";
}

// Close requests while the install runs (Alt+F4, the taskbar's "Close
// window", another program's WM_CLOSE) are ignored: the install finishes
// and the process ends normally, never with the worker inside an event.
TEST(WindowedRunTest, UpgradeRunIgnoresCloseRequestsWhileItInstalls) {
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  DeleteFileW(kInstalled.c_str());
  ChildProcess setup(PackedSetup(L"CorvoSetup-upgrade.exe"));
  HWND wizard = WaitForWizard(20000);
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(WaitForSetUp(wizard));
  for (int i = 0; i < 20 && setup.Wait(0) == STILL_ACTIVE; ++i) {
    PostMessageW(wizard, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(wizard, WM_CLOSE, 0, 0);
    Sleep(100);
  }
  EXPECT_EQ(setup.Wait(120000), 0u);
  EXPECT_TRUE(boxes.Seen().empty());
  EXPECT_TRUE(Exists(kInstalled)) << "the install step ran to its end";
}

// The browser runs when the install is started from the wizard: the user
// is asked before it is closed, and Cancel ends the installer.
TEST(WindowedRunTest, RunningBrowserIsClosedOnlyWhenTheUserAgrees) {
  const std::wstring question = L"检测到 青禾双核浏览器 正在运行\r\n选择[确定]强制关闭，[取消]取消安装";
  // The installed browser (the upgrade run above installed it): only a
  // program running from the install folder is the install's to end.
  ChildProcess browser(ProgramFilesDir() + L"\\Corvo\\Corvo.exe", L"--stay");
  ASSERT_TRUE(WaitUntil([] { return FindWindowW(L"Corvo", nullptr) != nullptr; }, 10000));
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    MessageBoxDriver boxes(Always(answer), [](DWORD) { return true; });
    ChildProcess setup(PackedSetup(L"CorvoSetup-upgrade.exe"));
    EXPECT_EQ(setup.Wait(120000), 0u);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, question);
    EXPECT_EQ(boxes.Seen()[0].caption, L"青禾双核浏览器 - 安装");
    const bool running = browser.Wait(answer == IDOK ? 10000 : 0) == STILL_ACTIVE;
    EXPECT_EQ(running, answer == IDCANCEL) << "the install step ends the browser";
  }
}

// A second start while the wizard waits: it restores and raises the first
// one's wizard and ends, and the first install goes on.
TEST(WindowedRunTest, SecondStartBringsTheRunningWizardForwardAndEnds) {
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  ChildProcess first(PackedSetup(L"CorvoSetup-wizard.exe"));
  HWND wizard = WaitForWizard(20000);
  ASSERT_NE(wizard, nullptr);
  ShowWindow(wizard, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(wizard) != FALSE; }, 5000));

  ChildProcess second(PackedSetup(L"CorvoSetup-wizard.exe"));
  ASSERT_NE(second.id(), 0u);
  EXPECT_EQ(second.Wait(30000), 0u);
  WaitUntil([&] { return !IsIconic(wizard) && GetForegroundWindow() == wizard; }, 5000);
  EXPECT_FALSE(IsIconic(wizard));
  EXPECT_EQ(GetForegroundWindow(), wizard);
  EXPECT_EQ(FindWindowW(L"CDlgInstall", nullptr), wizard) << "no second wizard";
  EXPECT_EQ(first.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_TRUE(boxes.Seen().empty());
}

TEST(WindowedRunTest, SkinWithoutTheLayoutEndsWithTheKitsBoxAndCodeOne) {
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  ChildProcess setup(PackedSetup(L"CorvoSetup-noskin.exe"));
  EXPECT_EQ(setup.Wait(30000), 1u);
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].caption, L"Duilib");
  EXPECT_EQ(boxes.Seen()[0].text, L"加载资源文件失败：Layout/Layout.xml");
}

// The start-up fetches the offer before the window opens; in downloader mode
// the run ends by itself after the install, without the finished view that
// the shipped configuration asks for.
TEST(WindowedRunTest, DownloaderPackageFetchesTheOfferAndEndsWithoutTheFinishedView) {
  ASSERT_FALSE(Env(L"KLP_OFFER_PORTS").empty()) << "run through offer-server";
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  const int logosBefore = LogoFiles();
  ChildProcess setup(PackedSetup(L"CorvoSetup-offer.exe"));
  HWND wizard = WaitForWizard(30000);
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(WaitForSetUp(wizard));
  EXPECT_EQ(LogoFiles(), logosBefore + 1) << "the logo arrived before the window opened";
  EXPECT_EQ(setup.Wait(500), static_cast<DWORD>(STILL_ACTIVE)) << "no upgrade start: the wizard waits";
  // The install button of the downloader layout: 216×38 at (212, 301).
  ClickAt(wizard, 320, 320);
  EXPECT_EQ(setup.Wait(60000), 0u);
  EXPECT_TRUE(boxes.Seen().empty());
  EXPECT_TRUE(Exists(kInstalled));
}

// While a downloader package waits for its offer, a small window says so at
// once, and a second start finds the first by it and ends; then the wizard
// opens (in normal mode: the service never answered).
TEST(WindowedRunTest, WhileTheOfferIsFetchedAWindowShowsAndASecondStartFindsIt) {
  ASSERT_FALSE(Env(L"KLP_OFFER_PORTS").empty()) << "run through offer-server";
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  ChildProcess first(PackedSetup(L"CorvoSetup-offer-silent.exe"));
  HWND waiting = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (waiting = FindWindowW(L"CDlgInstallWait", nullptr)) != nullptr; }, 5000))
      << "nothing on screen while the offer is fetched";
  EXPECT_EQ(FindWindowW(L"CDlgInstall", nullptr), nullptr);
  ShowWindow(waiting, SW_MINIMIZE);
  ChildProcess second(PackedSetup(L"CorvoSetup-offer-silent.exe"));
  EXPECT_EQ(second.Wait(30000), 0u);
  EXPECT_FALSE(IsIconic(waiting)) << "the second start brought the first forward";
  EXPECT_EQ(first.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
  HWND wizard = WaitForWizard(60000);
  ASSERT_NE(wizard, nullptr);
  EXPECT_FALSE(IsWindow(waiting));
  ASSERT_TRUE(WaitForSetUp(wizard));
  ClickAt(wizard, 600, 40);
  EXPECT_EQ(first.Wait(20000), 0u);
}

// A downloader package whose service refuses the connection opens the
// normal wizard (no offer, no logo) and closes like it.
TEST(WindowedRunTest, DownloaderPackageWithoutItsServiceOpensTheNormalWizard) {
  const int logosBefore = LogoFiles();
  CloseTheWaitingWizard(L"CorvoSetup-offer-unreachable.exe");
  EXPECT_EQ(LogoFiles(), logosBefore);
}

}  // namespace
}  // namespace klp::test
