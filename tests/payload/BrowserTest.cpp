// What the installer relies on from the browser's main program besides its
// switches: its version resource and, while it runs, its window.
#include <gtest/gtest.h>

#include "StandIn.h"

namespace klp::test {
namespace {

std::wstring FileVersion(const std::wstring& path) {
  DWORD ignored = 0;
  std::vector<BYTE> data(GetFileVersionInfoSizeW(path.c_str(), &ignored));
  VS_FIXEDFILEINFO* info = nullptr;
  UINT size = 0;
  if (data.empty() || !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data()) ||
      !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &size))
    return L"none";
  return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
         L"." + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionLS));
}

TEST(BrowserTest, VersionResourceAndVersionFolderCarryThePayloadVersion) {
  const struct {
    std::wstring payload;
    std::wstring version;
  } cases[] = {
      {PayloadDir(), L"" STANDIN_VERSION},
      {OlderPayloadDir(), L"" STANDIN_OLDER_VERSION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.payload));
    EXPECT_EQ(FileVersion(c.payload + L"\\Corvo.exe"), c.version);
    EXPECT_TRUE(Exists(c.payload + L"\\" + c.version + L"\\substat.dll"));
  }
}

// The visible window of `windowClass` that `processId` shows.
HWND WaitForWindow(const wchar_t* windowClass, DWORD processId) {
  HWND shown = nullptr;
  WaitUntil(
      [&] {
        for (HWND window = FindWindowW(windowClass, nullptr); window;
             window = FindWindowExW(nullptr, window, windowClass, nullptr)) {
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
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
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.arguments));
    StandInLog log;
    ScopedEnv stay(L"CORVO_STANDIN_STAY", c.stayVariable);
    const std::wstring program = PayloadDir() + L"\\Corvo.exe";
    std::wstring commandLine = L"\"" + program + L"\" " + c.arguments;
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               PayloadDir().c_str(), &startup, &process));

    HWND window = WaitForWindow(L"Corvo", process.dwProcessId);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetAncestor(window, GA_ROOT), window);
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 500), static_cast<DWORD>(WAIT_TIMEOUT)) << "it must stay";

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Corvo.exe main(" + Quoted(c.arguments) + ") cwd=" + Quoted(PayloadDir()),
                               R"(Corvo.exe window_open("Corvo"))",
                               R"(Corvo.exe window_close("Corvo"))",
                           }));
  }
}

}  // namespace
}  // namespace klp::test
