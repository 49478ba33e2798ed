#include "HostStart.h"

#include <string>

#include "ModulePath.h"
#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "QXBaseLog.h"
#include "RunLog.h"
#include "SingleInstance.h"
#include "UnattendedRun.h"
#include "WinHandles.h"

namespace klp {
namespace {

void HoldOwnFile() {
  // Read-only sharing keeps others from rewriting or renaming the file; the
  // handle goes only with the process.
  static const UniqueFileHandle ownFile(CreateFileW(ModuleFilePath(nullptr).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

int RunHost(HINSTANCE instance, const HostConfig& config) {
  if (config.holdOwnFile) HoldOwnFile();
  const SwitchMap switches = ParseSwitches(GetCommandLineW());
  if (switches.count(L"DebugMode")) MessageBoxW(nullptr, L"调试模式", L"提醒", MB_OK);
  SetUnattendedRun(config.silentGlobal, [](const std::wstring& line) { CQXBaseLog::Instance().Write(line); });
  if (!config.loadScripts(switches)) return 0;

  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  const int appId = engine.GetGlobalInt("global_app_id");
  OpenRunLog(config.runLogName, appId);

  // One product runs one installer or uninstaller at a time. The lock is
  // held until the process ends; never waited on, only its existence counts.
  static UniqueHandle instanceMutex;
  const std::wstring mutexName = SingleInstanceMutexName(engine.GetGlobalString("global_install_mutex_guid"), appId);
  if (!AcquireSingleInstance(mutexName, instanceMutex)) {
    config.activateRunning();
    return 0;
  }
  if (config.beforeEvents) config.beforeEvents(engine);

  const ScopedCoInitialize com;
  CInstallMgr& events = CInstallMgr::Instance();
  (events.*config.firstEvent)();
  if (engine.GetGlobalBool(config.silentGlobal)) {
    config.runSilently(events);
  } else {
    config.runWindowed(instance);
  }
  return 0;
}

}  // namespace klp
