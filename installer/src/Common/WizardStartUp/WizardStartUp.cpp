/*
 * Readies the UI kit and runs one wizard on it. PrepareWizardKit comes first, because the window
 * is built from the skin it hands over. RunWizard then blocks until the message loop ends.
 */
#include "WizardStartUp.h"

#include "DebugOutput.h"
#include "KitSession.h"
#include "LibrarySearch.h"
#include "ModuleResource.h"
#include "ProcAddress.h"
#include "WinHandles.h"
#include "WindowBase.h"

namespace klp {
namespace {

void MakeDpiAware() {
  // Looked up at run time: Windows before 8.1 has no such library, and the program must still
  // start there.
  UniqueModule shcore(LoadSystemLibrary(L"shcore.dll"));
  if (!shcore) return;
  using SetAwareness = HRESULT(WINAPI*)(int);
  if (auto set = GetProc<SetAwareness>(shcore.get(), "SetProcessDpiAwareness")) {
    set(1);  // system DPI aware: the wizard scales itself
  }
}

bool LoadSkinPackage(HINSTANCE instance) {
  ModuleResource skin;
  if (!skin.Load(L"CUSTOM", ResourceName::Id(249), instance)) {
    if (skin.failure() == ModuleResource::Failure::kNotLocked) {
      KLP_REPORT_FAILURE(L"LockResource failed.");
    } else {
      KLP_REPORT_FAILURE(L"LoadResource failed. type : XML, id : LAYOUT.XML");
    }
    return false;
  }
  if (skin.size() == 0) {
    DebugLine(L"ResSize == 0\r\n");
    return false;
  }
  ui::SetSkinFromMemory(skin.data(), skin.size(), L"");
  return true;
}

}  // namespace

bool PrepareWizardKit(HINSTANCE instance) {
  MakeDpiAware();
  return LoadSkinPackage(instance);
}

void RunWizard(ui::CWindowBase& wizard) {
  wizard.Create(nullptr, L"", kWizardWindowStyle, 0x100, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
  // Returns on the quit message that WizardWindow posts when its window is destroyed; only then
  // may the kit shut down.
  ui::MessageLoop();
  ui::Shutdown();
}

}  // namespace klp
