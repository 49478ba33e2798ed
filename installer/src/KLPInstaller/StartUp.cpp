#include "StartUp.h"

#include <shlwapi.h>

#include <cwchar>
#include <string>

#include "CommandLineSwitches.h"
#include "DlgInstall.h"
#include "DebugOutput.h"
#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "PackageAgeCheck.h"
#include "QXBaseLog.h"
#include "SingleInstance.h"
#include "TextConvert.h"
#include "WindowedRun.h"

namespace klp {
namespace {

std::wstring LogPath(int appId) {
  wchar_t folder[MAX_PATH + 1] = L"";
  GetTempPathW(MAX_PATH, folder);
  PathAddBackslashW(folder);
  wchar_t path[MAX_PATH] = L"";
  _snwprintf(path, MAX_PATH - 1, L"%sInstall_%d.log", folder, appId);
  return path;
}

void RunSilently(CInstallMgr& events) {
  events.KLPSE_BeforeInstall();
  events.KLPSE_OnInstall();
  events.KLPSE_BeforeComplete();
  events.KLPSE_AfterComplete();
}

}  // namespace

int RunInstaller(HINSTANCE instance, const wchar_t* /*commandLine*/) {
  const SwitchMap switches = ParseSwitches(GetCommandLineW());
  if (switches.count(L"DebugMode")) MessageBoxW(nullptr, L"调试模式", L"提醒", MB_OK);

  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  if (!engine.DoResLua(L"LUA", L"GLOBAL_VAR.LUAC")) {
    DebugLine(L"DoResLua failed, GLOBAL_VAR.LUAC");
    return 0;
  }
  if (!engine.DoResLua(L"LUA", L"INSTSCRIPT.LUAC")) {
    DebugLine(L"DoResLua failed, INSTSCRIPT.LUAC");
    return 0;
  }

  const int appId = engine.GetGlobalInt("global_app_id");
  const std::wstring logPath = LogPath(appId);
  DeleteFileW(logPath.c_str());
  CQXBaseLog::Instance().InitLogger(WideToAnsi(logPath).c_str());

  // Held until the process ends; never waited on, only its existence counts.
  static UniqueHandle instanceMutex;
  const std::wstring mutexName = SingleInstanceMutexName(engine.GetGlobalString("global_install_mutex_guid"), appId);
  if (!AcquireSingleInstance(mutexName, instanceMutex)) {
    ActivateRunningInstaller();
    return 0;
  }

  if (!engine.GetGlobalBool("global_old_icon")) CheckPackageAge();

  CoInitialize(nullptr);
  CInstallMgr& events = CInstallMgr::Instance();
  events.KLPSE_BeforeInit();

  std::unique_ptr<CDlgInstall> wizard;
  if (engine.GetGlobalBool("global_silent_install")) {
    RunSilently(events);
  } else if (!RunWindowed(instance, wizard)) {
    return 0;  // no skin package: no window, and nothing to clean up
  }

  CoUninitialize();
  MoveFileExW(logPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  wizard.reset();
  return 0;
}

}  // namespace klp
