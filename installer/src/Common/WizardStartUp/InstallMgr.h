// Calls the five install events, and the uninstaller's three events, by
// name, one at a time: the wizards run some of them on a worker thread, and
// the script state admits one caller.
#pragma once

#include <mutex>

namespace klp {

class CInstallMgr {
 public:
  static CInstallMgr& Instance();
  virtual ~CInstallMgr() = default;

  void KLPSE_BeforeInit() { Call("KLPSE_BeforeInit"); }
  void KLPSE_BeforeInstall() { Call("KLPSE_BeforeInstall"); }
  void KLPSE_OnInstall() { Call("KLPSE_OnInstall"); }
  void KLPSE_BeforeComplete() { Call("KLPSE_BeforeComplete"); }
  void KLPSE_AfterComplete() { Call("KLPSE_AfterComplete"); }

  void KLPSE_BeforeUninstall() { Call("KLPSE_BeforeUninstall"); }
  void KLPSE_OnUninstall() { Call("KLPSE_OnUninstall"); }
  void KLPSE_AfterUninstall() { Call("KLPSE_AfterUninstall"); }

  // Held by whoever needs the script state while no event runs.
  std::recursive_mutex& Lock() { return mutex_; }

 private:
  CInstallMgr() = default;
  void Call(const char* event);

  std::recursive_mutex mutex_;
};

}  // namespace klp
