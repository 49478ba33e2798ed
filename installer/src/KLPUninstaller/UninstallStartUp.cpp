#include "UninstallStartUp.h"

#include <string>

#include "DebugOutput.h"
#include "DlgUninstall.h"
#include "InstallFolder.h"
#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "ModulePath.h"
#include "PathText.h"
#include "SingleInstance.h"
#include "WizardStartUp.h"

namespace klp {
namespace {

std::wstring OwnFolder() { return ParentFolder(ModuleFilePath(nullptr)); }

// A user who started the uninstaller by hand is told why nothing happens; a
// silent run (a management tool) only traces it.
void Tell(bool silent, const std::wstring& text) {
  if (!silent) MessageBoxW(nullptr, text.c_str(), L"提醒", MB_OK | MB_ICONWARNING);
}

bool LoadScripts(const SwitchMap& switches) {
  const bool silentAsked = switches.count(L"S") > 0;
  // Nothing is read or run from a folder that another account could have
  // changed: its scripts and libraries would run with our rights.
  const std::wstring folder = OwnFolder();
  if (!IsTrustedInstallFolder(folder)) {
    Tell(silentAsked, L"卸载程序所在的文件夹可被其他用户修改，为安全起见无法继续卸载。\r\n请以管理员身份重新安装本软件后再卸载。");
    return false;
  }
  for (const wchar_t* name : {kUninstallConfigFile, kUninstallScriptFile}) {
    if (KLPScriptEngine::Instance().DoScriptFile(JoinPath(folder, name))) continue;
    DebugLine(L"DoScriptFile failed, %s\r\n", name);
    Tell(silentAsked, std::wstring(L"卸载程序的文件“") + name + L"”缺失或已损坏，无法继续卸载。\r\n请重新安装本软件后再卸载。");
    return false;
  }
  return true;
}

// The installer's own lock: an install and an uninstall of one product
// never run at the same time, nor two uninstalls.
void ActivateRunning() {
  if (!ActivateWindowOfClass(L"CDlgUninstall")) ActivateRunningInstaller();
}

void RunSilently(CInstallMgr& events) {
  events.KLPSE_OnUninstall();
  events.KLPSE_AfterUninstall();
}

void RunWindowed(HINSTANCE instance) {
  if (!PrepareWizardKit(instance)) return;
  CDlgUninstall wizard;
  RunWizard(wizard);
}

}  // namespace

const HostConfig kUninstallerHost = {
    L"Uninstall",
    "global_silent_uninstall",
    false,
    &LoadScripts,
    &ActivateRunning,
    nullptr,
    &CInstallMgr::KLPSE_BeforeUninstall,
    &RunSilently,
    &RunWindowed,
};

}  // namespace klp
