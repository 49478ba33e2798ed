/*
 * Fills the installer's host table: both scripts load from the program's own resources, and a
 * silent run raises the four remaining install events directly, in their fixed order.
 */
#include "StartUp.h"

#include "DebugOutput.h"
#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "ModulePath.h"
#include "PackageAgeCheck.h"
#include "SingleInstance.h"
#include "WindowedRun.h"

namespace klp {
namespace {

bool LoadScripts(const SwitchMap&) {
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  // The first failure ends the loop, so the second script is not run after a failed first one.
  for (const wchar_t* name : {L"GLOBAL_VAR.LUAC", L"INSTSCRIPT.LUAC"}) {
    if (engine.DoResLua(L"LUA", name)) continue;
    DebugLine(L"DoResLua failed, %s", name);
    return false;
  }
  return true;
}

// A true global_old_icon in the script engine skips the check.
void CheckAgeUnlessOldIcon(KLPScriptEngine& engine) {
  if (!engine.GetGlobalBool("global_old_icon")) CheckPackageAge();
}

void RunSilently(CInstallMgr& events) {
  events.KLPSE_BeforeInstall();
  events.KLPSE_OnInstall();
  events.KLPSE_BeforeComplete();
  events.KLPSE_AfterComplete();
}

}  // namespace

const HostConfig kInstallerHost = {
    L"Install",
    "global_silent_install",
    true,
    &LoadScripts,
    &ActivateRunningInstaller,
    &CheckAgeUnlessOldIcon,
    &CInstallMgr::KLPSE_BeforeInit,
    &RunSilently,
    &RunWindowed,
};

}  // namespace klp
