#include "UninstallStartUp.h"

#include <memory>

#include "CommandLineSwitches.h"
#include "DebugOutput.h"
#include "DlgUninstall.h"
#include "ImageFileRange.h"
#include "InstallFolder.h"
#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "QXBaseLog.h"
#include "RunLog.h"
#include "SingleInstance.h"
#include "UnattendedRun.h"
#include "WinHandles.h"
#include "WizardStartUp.h"

namespace klp {
namespace {

std::wstring OwnFolder() {
  const std::wstring folder = ModuleFilePath(nullptr);
  const size_t slash = folder.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

void Tell(bool silent, const std::wstring& text) {
  if (!silent) MessageBoxW(nullptr, text.c_str(), L"提醒", MB_OK | MB_ICONWARNING);
}

// Loads the two files. A user who started the uninstaller by hand is told
// why nothing happens; a silent run (a management tool) only traces it.
bool LoadScripts(const std::wstring& folder, bool silent) {
  for (const wchar_t* name : {kUninstallConfigFile, kUninstallScriptFile}) {
    if (KLPScriptEngine::Instance().DoScriptFile(folder + L"\\" + name)) continue;
    DebugLine(L"DoScriptFile failed, %s\r\n", name);
    Tell(silent, std::wstring(L"卸载程序的文件“") + name + L"”缺失或已损坏，无法继续卸载。\r\n请重新安装本软件后再卸载。");
    return false;
  }
  return true;
}

}  // namespace

int RunUninstaller(HINSTANCE instance) {
  const SwitchMap switches = ParseSwitches(GetCommandLineW());
  if (switches.count(L"DebugMode")) MessageBoxW(nullptr, L"调试模式", L"提醒", MB_OK);
  const bool silentAsked = switches.count(L"S") > 0;
  SetUnattendedRun("global_silent_uninstall", [](const std::wstring& line) { CQXBaseLog::Instance().Write(line); });

  // Nothing is read or run from a folder that another account could have
  // changed: its scripts and libraries would run with our rights.
  const std::wstring folder = OwnFolder();
  if (!IsTrustedInstallFolder(folder)) {
    Tell(silentAsked, L"卸载程序所在的文件夹可被其他用户修改，为安全起见无法继续卸载。\r\n请以管理员身份重新安装本软件后再卸载。");
    return 0;
  }
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  if (!LoadScripts(folder, silentAsked)) return 0;

  const int appId = engine.GetGlobalInt("global_app_id");
  OpenRunLog(L"Uninstall", appId);

  // The installer's own lock: an install and an uninstall of one product
  // never run at the same time, nor two uninstalls.
  static UniqueHandle instanceMutex;
  const std::wstring mutexName = SingleInstanceMutexName(engine.GetGlobalString("global_install_mutex_guid"), appId);
  if (!AcquireSingleInstance(mutexName, instanceMutex)) {
    if (!ActivateWindowOfClass(L"CDlgUninstall")) ActivateRunningInstaller();
    return 0;
  }

  const ScopedCoInitialize com;
  CInstallMgr& events = CInstallMgr::Instance();
  events.KLPSE_BeforeUninstall();

  if (engine.GetGlobalBool("global_silent_uninstall")) {
    events.KLPSE_OnUninstall();
    events.KLPSE_AfterUninstall();
  } else if (PrepareWizardKit(instance)) {
    CDlgUninstall wizard;
    RunWizard(wizard);
  }
  return 0;
}

}  // namespace klp
