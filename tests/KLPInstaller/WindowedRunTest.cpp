// The packed installer's windowed run as a process: the wizard opens from
// the skin resource, runs the install and ends the process with code 0; a
// second start brings it forward; a skin package without the layout ends it
// with the kit's box and code 1; a downloader package fetches its offer from
// the local service that tests/KLPInstaller/offer-server runs beside this
// program.
#include <windows.h>

#include <gtest/gtest.h>

#include "MessageBoxDriver.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

class Process {
 public:
  explicit Process(const std::wstring& exe, const std::wstring& arguments = L"") {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    std::wstring command = L"\"" + exe + L"\"";
    if (!arguments.empty()) command += L" " + arguments;
    if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info_)) {
      CloseHandle(info_.hThread);
    }
  }
  ~Process() {
    if (!info_.hProcess) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hProcess);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  DWORD Id() const { return info_.dwProcessId; }
  // The exit code, or STILL_ACTIVE when it did not end in time.
  DWORD Wait(DWORD ms) const {
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION info_{};
};

HWND WaitForWizard(DWORD ms) {
  for (DWORD waited = 0; waited < ms; waited += 50) {
    if (HWND window = FindWindowW(L"CDlgInstall", nullptr)) return window;
    Sleep(50);
  }
  return nullptr;
}

std::wstring PackedSetup(const wchar_t* name) { return BuildDir() + L"\\tests\\" + name; }

// Waits until the wizard has run its set-up (its title is set).
bool WaitForSetUp(HWND wizard) {
  wchar_t title[64] = L"";
  for (int i = 0; i < 100 && !title[0]; ++i, Sleep(50)) GetWindowTextW(wizard, title, 64);
  return title[0] != L'\0';
}

// Mouse down and up at a point of the window's client area.
void ClickAt(HWND window, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  PostMessageW(window, WM_MOUSEMOVE, 0, at);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// The offer logos in the temporary folder (the system names them from "LOGO").
int LogoFiles() {
  wchar_t temp[MAX_PATH + 1] = L"";
  GetTempPathW(MAX_PATH + 1, temp);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((std::wstring(temp) + L"LOG*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do {
    ++count;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

// The install script's last file; the tests run in this order on one machine.
const wchar_t kInstalled[] = L"C:\\Program Files\\Corvo\\Uninst.dar1";

TEST(WindowedRunTest, ClosingTheWizardAfterTheQuestionEndsWithCodeZero) {
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  Process setup(PackedSetup(L"CorvoSetup-wizard.exe"));
  HWND wizard = WaitForWizard(20000);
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
  EXPECT_FALSE(Exists(kInstalled)) << "nothing was installed";
}

TEST(WindowedRunTest, UpgradeRunInstallsByItselfAndEndsWithCodeZero) {
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  Process setup(PackedSetup(L"CorvoSetup-upgrade.exe"));
  ASSERT_NE(setup.Id(), 0u);
  EXPECT_NE(WaitForWizard(20000), nullptr) << "the wizard window of class CDlgInstall";
  EXPECT_EQ(setup.Wait(120000), 0u);
  EXPECT_TRUE(boxes.Seen().empty());
  EXPECT_TRUE(Exists(kInstalled)) << "a real install through the wizard";
}

// The browser runs when the install is started from the wizard: the user
// is asked before it is closed, and Cancel ends the installer.
TEST(WindowedRunTest, RunningBrowserIsClosedOnlyWhenTheUserAgrees) {
  const std::wstring question = L"检测到 青禾双核浏览器 正在运行\r\n选择[确定]强制关闭，[取消]取消安装";
  Process browser(BuildDir() + L"\\payload\\Corvo.exe", L"--stay");
  for (int i = 0; i < 200 && !FindWindowW(L"Corvo", nullptr); ++i) Sleep(50);
  ASSERT_NE(FindWindowW(L"Corvo", nullptr), nullptr);
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    MessageBoxDriver boxes(Always(answer), [](DWORD) { return true; });
    Process setup(PackedSetup(L"CorvoSetup-upgrade.exe"));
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
  Process first(PackedSetup(L"CorvoSetup-wizard.exe"));
  HWND wizard = WaitForWizard(20000);
  ASSERT_NE(wizard, nullptr);
  ShowWindow(wizard, SW_MINIMIZE);
  for (int i = 0; i < 100 && !IsIconic(wizard); ++i) Sleep(50);
  ASSERT_TRUE(IsIconic(wizard));

  Process second(PackedSetup(L"CorvoSetup-wizard.exe"));
  ASSERT_NE(second.Id(), 0u);
  EXPECT_EQ(second.Wait(30000), 0u);
  for (int i = 0; i < 100 && (IsIconic(wizard) || GetForegroundWindow() != wizard); ++i) Sleep(50);
  EXPECT_FALSE(IsIconic(wizard));
  EXPECT_EQ(GetForegroundWindow(), wizard);
  EXPECT_EQ(FindWindowW(L"CDlgInstall", nullptr), wizard) << "no second wizard";
  EXPECT_EQ(first.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_TRUE(boxes.Seen().empty());
}

TEST(WindowedRunTest, SkinWithoutTheLayoutEndsWithTheKitsBoxAndCodeOne) {
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  Process setup(PackedSetup(L"CorvoSetup-noskin.exe"));
  EXPECT_EQ(setup.Wait(30000), 1u);
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].caption, L"Duilib");
  EXPECT_EQ(boxes.Seen()[0].text, L"加载资源文件失败：Layout/Layout.xml");
}

// The start-up fetches the offer before the window opens; in downloader mode
// the run ends by itself after the install, without the finished view that
// the shipped configuration asks for.
TEST(WindowedRunTest, DownloaderPackageFetchesTheOfferAndEndsWithoutTheFinishedView) {
  ASSERT_GT(GetEnvironmentVariableW(L"KLP_OFFER_PORTS", nullptr, 0), 0u) << "run through offer-server";
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  const int logosBefore = LogoFiles();
  Process setup(PackedSetup(L"CorvoSetup-offer.exe"));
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

}  // namespace
}  // namespace klp::test
