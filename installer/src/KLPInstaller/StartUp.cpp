#include "StartUp.h"

#include <string>

#include "CommandLineSwitches.h"
#include "DlgInstall.h"
#include "DebugOutput.h"
#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "ModulePath.h"
#include "PackageAgeCheck.h"
#include "QXBaseLog.h"
#include "RunLog.h"
#include "SingleInstance.h"
#include "UnattendedRun.h"
#include "WindowedRun.h"

namespace klp {
namespace {

void RunSilently(CInstallMgr& events) {
  events.KLPSE_BeforeInstall();
  events.KLPSE_OnInstall();
  events.KLPSE_BeforeComplete();
  events.KLPSE_AfterComplete();
}

}  // namespace

int RunInstaller(HINSTANCE instance, const wchar_t* /*commandLine*/) {
  // The installer's own file stays as it started until the process ends:
  // read-only sharing keeps others from rewriting or renaming it, so the
  // payload read from it later is the payload that started.
  static const UniqueFileHandle ownFile(CreateFileW(ModuleFilePath(nullptr).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const SwitchMap switches = ParseSwitches(GetCommandLineW());
  if (switches.count(L"DebugMode")) MessageBoxW(nullptr, L"调试模式", L"提醒", MB_OK);
  SetUnattendedRun("global_silent_install", [](const std::wstring& line) { CQXBaseLog::Instance().Write(line); });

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
  OpenRunLog(L"Install", appId);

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
  wizard.reset();
  return 0;
}

}  // namespace klp
