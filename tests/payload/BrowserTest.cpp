// What the installer relies on from the browser's main program besides its
// switches: its version resource and, while it runs, its window.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "StandIn.h"

namespace klp::test {
namespace {

std::wstring FileVersion(const std::wstring& path) {
  DWORD ignored = 0;
  std::vector<BYTE> data(GetFileVersionInfoSizeW(path.c_str(), &ignored));
  // VerQueryValueW points this into data, so it is valid only as long as that buffer lives.
  VS_FIXEDFILEINFO* info = nullptr;
  UINT size = 0;
  if (data.empty() || !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data()) ||
      !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &size))
    return L"none";
  return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
         L"." + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionLS));
}

TEST(BrowserTest, VersionResourceAndVersionFolderCarryThePayloadVersion) {
  // The empty wide literal in front makes the whole joined literal wide, even though the version
  // macro is a narrow one.
  const struct {
    std::wstring payload;
    std::wstring version;
  } cases[] = {
      {PayloadDir(), L"" STANDIN_VERSION},
      {OlderPayloadDir(), L"" STANDIN_OLDER_VERSION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.payload));
    EXPECT_EQ(FileVersion(c.payload + L"\\Corvo.exe"), c.version);
    EXPECT_TRUE(Exists(c.payload + L"\\" + c.version + L"\\substat.dll"));
  }
}

// The visible window of `windowClass` that `processId` shows.
HWND WaitForWindow(const wchar_t* windowClass, DWORD processId) {
  HWND shown = nullptr;
  WaitUntil(
      [&] {
        // Other processes may show windows of the same class, so the search goes on past each one
        // until the owner fits. A window that is not visible yet is skipped and looked at again on
        // the next try.
        for (HWND window = FindWindowW(windowClass, nullptr); window;
             window = FindWindowExW(nullptr, window, windowClass, nullptr)) {
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          // The assignment hands the window to the outer variable and also ends the wait; without
          // a match shown stays null.
          if (owner == processId && IsWindowVisible(window)) return (shown = window) != nullptr;
        }
        return false;
      },
      20000);
  return shown;
}

TEST(BrowserTest, AskedToStayItKeepsAWindowOfTheBrowserClassUntilClosed) {
  const struct {
    const wchar_t* arguments;
    const wchar_t* stayVariable;
  } cases[] = {
      {L"--stay", nullptr},
      {L"--set-as-default-browser", L"1"},
  };
  // The first case asks the program to stay by a switch, the second through the environment
  // variable, with a switch that does not itself ask for it.
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.arguments));
    StandInLog log;
    ScopedEnv stay(L"CORVO_STANDIN_STAY", c.stayVariable);
    LaunchOptions inPayload;
    inPayload.directory = PayloadDir();
    ChildProcess browser(PayloadDir() + L"\\Corvo.exe", c.arguments, inPayload);
    ASSERT_TRUE(browser.started());

    HWND window = WaitForWindow(L"Corvo", browser.id());
    ASSERT_NE(window, nullptr);
    // The window must be top level and have no owner, so a child window or an owned dialog of the
    // same class would not do.
    EXPECT_EQ(GetAncestor(window, GA_ROOT), window);
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
    // This has to come before the close message: it shows that the program stays by itself and
    // ends only once asked.
    EXPECT_FALSE(browser.WaitForExit(500)) << "it must stay";

    // Posting returns at once, without waiting for the window to handle the message, so the exit
    // is awaited separately.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(browser.WaitForExit(20000));
    EXPECT_EQ(browser.ExitCode(), 0u);
    browser.Kill();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Corvo.exe main(" + RecordedText(c.arguments) + ") cwd=" + RecordedText(PayloadDir()),
                               R"(Corvo.exe window_open("Corvo"))",
                               R"(Corvo.exe window_close("Corvo"))",
                           }));
  }
}

}  // namespace
}  // namespace klp::test
