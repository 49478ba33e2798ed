// contrastpicture <installer.exe> <picture.png>
// The installer's first view as a user of Windows' "High Contrast Black"
// theme sees it: the installer's own skin package, its install wizard in
// this process with the theme on, and the picture of its window saved. The
// theme is given to the wizard in this process because Wine always reports
// it off and refuses to switch it for other programs. Exits with 0 when the
// picture was saved.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "DlgInstall.h"
#include "GdiplusSession.h"
#include "KLPScriptEngine.h"
#include "KitSession.h"
#include "UiDriver.h"
#include "WinHandles.h"
#include "WizardStartUp.h"

namespace {

// The skin package (CUSTOM 249) of the installer's file, handed to the kit.
bool LoadInstallerSkin(const wchar_t* installer) {
  const klp::UniqueModule file(LoadLibraryExW(installer, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  HRSRC found = file ? FindResourceW(file.get(), MAKEINTRESOURCEW(249), L"CUSTOM") : nullptr;
  const klp::UniqueLoadedResource loaded(found ? LoadResource(file.get(), found) : nullptr);
  const void* data = loaded ? LockResource(loaded.get()) : nullptr;
  return data && klp::ui::SetSkinFromMemory(data, SizeofResource(file.get(), found), L"");
}

// What the install script's first event leaves for the options view.
const char kOptions[] = R"(
global_product_name = "青禾双核浏览器"
global_install_path = "C:\\Program Files\\Corvo"
global_setdefaultbrowser = true
global_create_startmenushortcut = true
global_create_quicklaunch = true
global_install_service = true
)";

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: contrastpicture <installer.exe> <picture.png>\n");
    return 2;
  }
  const klp::GdiplusSession gdiplus;
  if (!LoadInstallerSkin(argv[1])) {
    std::fprintf(stderr, "contrastpicture: no skin package in %ls\n", argv[1]);
    return 1;
  }
  klp::KLPScriptEngine::Instance().DoBuffer(kOptions, sizeof kOptions - 1, "contrastpicture");
  klp::test::HighContrastTheme theme;
  auto wizard = std::make_unique<klp::CDlgInstall>(false, L"", L"");
  HWND window = wizard->Create(nullptr, L"", klp::kWizardWindowStyle, 0x100);
  if (!window) return 1;
  wizard->ShowWindow();
  klp::test::UiDriver::Pump(500);
  const bool saved = klp::test::SavePng(klp::test::Capture(window), argv[2]);
  if (saved) std::printf("   %ls\n", argv[2]);
  wizard.reset();
  klp::ui::Shutdown();
  return saved ? 0 : 1;
}
