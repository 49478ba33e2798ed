// wizardtour <installer.exe> <folder>
// Walks the installer's wizard and then its uninstaller's as a person does,
// clicking where the buttons are at 100 % scale, and saves a picture of each
// view into <folder>:
//   installer-options.png  installer-installing.png  installer-finished.png
//   uninstaller-confirm.png  uninstaller-uninstalling.png  uninstaller-done.png
// Message boxes are answered with OK. Prints each picture's path as it is
// saved; exits with 0 when every view was seen, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "ChildProcess.h"
#include "MessageBoxDriver.h"
#include "RegistryRead.h"
#include "TestPaths.h"
#include "UiDriver.h"

namespace {

using klp::test::Always;
using klp::test::CaptureFromScreen;
using klp::test::ChildProcess;
using klp::test::Screenshot;
using klp::test::MessageBoxDriver;
using klp::test::SavePng;

constexpr DWORD kLimitMs = 300000;  // the emulated test machine is slow
const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvo";

bool WaitUntil(const std::function<bool()>& done) { return klp::test::WaitUntil(done, kLimitMs); }

// The top-level window of the class once its set-up gave it a title.
HWND WaitForWizard(const wchar_t* windowClass) {
  HWND window = nullptr;
  WaitUntil([&] {
    window = FindWindowW(windowClass, nullptr);
    return window && GetWindowTextLengthW(window) > 0;
  });
  return window;
}

void ClickAt(HWND window, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  PostMessageW(window, WM_MOUSEMOVE, 0, at);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// Whether the window shows anything yet: a view being built is one colour.
bool Painted(const Screenshot& shot) {
  if (shot.pixels.empty()) return false;
  const uint32_t first = shot.pixels.front();
  size_t other = 0;
  for (const uint32_t pixel : shot.pixels) other += pixel != first;
  return other > shot.pixels.size() / 20;
}

// Waits until the window shows a painted view (unlike `before`, when given),
// lets it settle and saves it.
bool Picture(HWND window, const std::wstring& folder, const wchar_t* name, Screenshot* before = nullptr) {
  if (!WaitUntil([&] {
        const Screenshot shot = CaptureFromScreen(window);
        return Painted(shot) && (!before || shot.pixels != before->pixels);
      })) {
    return false;
  }
  Sleep(1500);  // let the view finish painting (and the progress move)
  const Screenshot shot = CaptureFromScreen(window);
  const std::wstring path = folder + L"\\" + name;
  if (!SavePng(shot, path)) return false;
  std::printf("   %ls\n", path.c_str());
  std::fflush(stdout);
  if (before) *before = shot;
  return true;
}

std::wstring UninstallValue(const wchar_t* name) {
  return klp::test::ReadRegString(HKEY_LOCAL_MACHINE, kUninstallKey, name).value_or(L"");
}

// The finished view shows a QR code in the middle of the window: many dark
// and many light pixels where the other views have one colour.
bool ShowsQrCode(HWND window) {
  const Screenshot shot = CaptureFromScreen(window);
  if (shot.width < 400 || shot.height < 300) return false;
  int dark = 0, light = 0;
  for (int y = 150; y < 270; y += 2) {
    for (int x = 260; x < 380; x += 2) {
      const uint32_t pixel = shot.At(x, y);
      const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
      if (r < 90 && g < 90 && b < 90) ++dark;
      if (r > 170 && g > 170 && b > 170) ++light;
    }
  }
  return dark > 600 && light > 600;  // of 3600 samples
}

bool Missing(const char* what) {
  std::fprintf(stderr, "wizardtour: %s did not come\n", what);
  return false;
}

bool Tour(const std::wstring& installer, const std::wstring& folder) {
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });

  const ChildProcess setup(installer);
  HWND wizard = setup.started() ? WaitForWizard(L"CDlgInstall") : nullptr;
  Screenshot shown;
  if (!wizard || !Picture(wizard, folder, L"installer-options.png", &shown)) return Missing("the installer's wizard");
  ClickAt(wizard, 320, 257);  // 快速安装
  if (!Picture(wizard, folder, L"installer-installing.png", &shown)) return Missing("the installing view");
  if (!WaitUntil([&] { return ShowsQrCode(wizard); })) return Missing("the finished view");
  if (!Picture(wizard, folder, L"installer-finished.png")) return Missing("the finished view");
  ClickAt(wizard, 320, 435);  // 立即体验
  if (!setup.WaitForExit(kLimitMs)) return Missing("the installer's end");

  const std::wstring installed = UninstallValue(L"InstallLocation");
  const ChildProcess uninstall = ChildProcess::FromCommandLine(UninstallValue(L"UninstallString"));
  HWND uninstaller = uninstall.started() ? WaitForWizard(L"CDlgUninstall") : nullptr;
  if (!uninstaller || !Picture(uninstaller, folder, L"uninstaller-confirm.png", &shown)) {
    return Missing("the uninstaller's wizard");
  }
  ClickAt(uninstaller, 404, 328);  // 卸载
  if (!Picture(uninstaller, folder, L"uninstaller-uninstalling.png", &shown)) return Missing("the uninstalling view");
  // The install folder goes last; the done view comes right after.
  if (!WaitUntil([&] { return GetFileAttributesW((installed + L"\\Corvo.exe").c_str()) == INVALID_FILE_ATTRIBUTES; })) {
    return Missing("the uninstall's end");
  }
  Sleep(3000);
  if (!Picture(uninstaller, folder, L"uninstaller-done.png")) return Missing("the done view");
  ClickAt(uninstaller, 320, 401);  // 完成
  return uninstall.WaitForExit(kLimitMs) || Missing("the uninstaller's end");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wizardtour <installer.exe> <folder>\n");
    return 2;
  }
  CreateDirectoryW(argv[2], nullptr);
  return Tour(argv[1], argv[2]) ? 0 : 1;
}
