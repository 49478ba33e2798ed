// The options view: initial values from the script, the folder picker and
// the install button's checks before the run starts.
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <cwchar>

#include "DebugOutput.h"
#include "DlgInstall.h"
#include "FolderSecurity.h"
#include "InstallFolder.h"
#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "PathText.h"
#include "SystemFolders.h"
#include "WinHandles.h"
#include "WizardRules.h"

namespace klp {
namespace {

// Picks the nearest folder that exists: the typed one, else its parent, else Program Files. With
// C:\Apps\Tool typed and only C:\Apps on disk, the picker starts in C:\Apps.
std::wstring StartFolder(const std::wstring& typed) {
  if (!typed.empty() && PathFileExistsW(typed.c_str())) return typed;
  const std::wstring parent = ParentFolder(typed);
  if (!parent.empty() && PathFileExistsW(parent.c_str())) return parent;
  return ShellFolder(CSIDL_PROGRAM_FILES);
}

}  // namespace

// OnInstallClick writes the boxes' final state back to these same four globals, so a box added
// here needs its line there too.
void CDlgInstall::InitOptions() {
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  const std::pair<ui::COption*, const char*> boxes[] = {
      {setDefaultCheck_, "global_setdefaultbrowser"},
      {startMenuShortcutCheck_, "global_create_startmenushortcut"},
      {quickLaunchCheck_, "global_create_quicklaunch"},
      {startWithWindowsCheck_, "global_install_service"},
  };
  for (const auto& [box, global] : boxes) {
    // A null box is skipped here, and OnInstallClick then stores false for its global.
    if (box) box->Selected(engine.GetGlobalBool(global));
  }
  if (installPathEdit_) installPathEdit_->SetText(engine.GetGlobalString("global_install_path"));
}

void CDlgInstall::OnSelectPathClick() {
  if (!installPathEdit_) return;
  const std::wstring start = StartFolder(installPathEdit_->GetText());
  DebugLine(L"%ls", start.c_str());
  ComPtr<IFileOpenDialog> dialog;
  const HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                      dialog.receiveVoid());
  if (FAILED(hr)) {
    KLP_REPORT_COM_FAILURE(L"CoCreateInstance(CLSID_FileOpenDialog) failed!", hr);
    return;
  }
  ComPtr<IShellItem> folder;
  if (SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem, folder.receiveVoid()))) {
    // The default folder counts only while the shell remembers no earlier one; SetFolder overrides
    // that memory, so the dialog opens at the start folder either way.
    dialog->SetDefaultFolder(folder.get());
    dialog->SetFolder(folder.get());
  }
  dialog->SetOptions(FOS_PICKFOLDERS);
  // Cancelling gives a code other than S_OK, and the path in the edit stays as it was.
  if (dialog->Show(GetHWND()) != S_OK) return;
  ComPtr<IShellItem> result;
  UniqueCoTaskText chosen;
  // A shell item without a file-system path fails here, which also leaves the edit unchanged.
  if (FAILED(dialog->GetResult(result.receive())) || FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, chosen.receive())) ||
      !chosen) {
    return;
  }
  const std::wstring base = KLPScriptEngine::Instance().GetGlobalString("global_install_basepath");
  DebugLine(L"CheckDir %ls, %ls", chosen.get(), base.c_str());
  installPathEdit_->SetText(JoinBaseFolder(chosen.get(), base));
}

void CDlgInstall::OnInstallClick() {
  // Without the edit the text is empty and is refused below. PathGetDriveNumberW gives 2 for C:
  // but -1 for a relative or \\server\share path, which is then refused before
  // PrepareInstallFolder can run.
  const std::wstring typed = installPathEdit_ ? installPathEdit_->GetText() : L"";
  // A folder made here outside the program-files folders gets rights of its
  // own; an existing link is refused like an unusable path.
  if (PathGetDriveNumberW(typed.c_str()) < 0 || !PrepareInstallFolder(typed)) {
    MessageBoxW(GetHWND(), L"安装路径非法，请重新修改！", L"错误", MB_OK | MB_ICONWARNING);
    return;
  }
  const std::wstring path = NormaliseInstallPath(typed);
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  const std::wstring needText = engine.GetGlobalString("global_need_disk_space");
  if (!needText.empty()) {
    ULARGE_INTEGER freeBytes{};
    // A failed query counts as no free space, so a need above zero stops the install.
    if (!GetDiskFreeSpaceExW(path.substr(0, 2).c_str(), nullptr, nullptr, &freeBytes)) freeBytes.QuadPart = 0;
    const uint64_t need = wcstoull(needText.c_str(), nullptr, 10);
    if (need > freeBytes.QuadPart) {
      MessageBoxW(GetHWND(), DiskSpaceMessage(need).c_str(), L"提示", MB_OK | MB_ICONINFORMATION);
      return;
    }
  }
  // The choices must be in the script state before KLPSE_BeforeInstall and before StartInstall
  // starts the worker, whose events use that state from another thread.
  engine.SetGlobalString("global_install_path", path);
  auto selected = [](ui::COption* box) { return box && box->IsSelected(); };
  engine.SetGlobalBool("global_setdefaultbrowser", selected(setDefaultCheck_));
  engine.SetGlobalBool("global_create_startmenushortcut", selected(startMenuShortcutCheck_));
  engine.SetGlobalBool("global_create_quicklaunch", selected(quickLaunchCheck_));
  engine.SetGlobalBool("global_install_service", selected(startWithWindowsCheck_));
  CInstallMgr::Instance().KLPSE_BeforeInstall();
  StartInstall();
}

}  // namespace klp
