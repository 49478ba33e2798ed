// The run of either program from its entry point to its exit code (always
// 0). Both go through the same steps in the same order; what one does in its
// own way is its HostConfig:
//
//   hold the program file (the installer) · the command line · "DebugMode"
//   · unattended boxes · the scripts · the run log · the single-instance
//   lock · the program's own check · COM · the first event · the run,
//   silently or in the wizard
//
// COM is initialised for the events and undone on every path that reached
// it, whatever a step returns.
#pragma once

#include <windows.h>

#include "CommandLineSwitches.h"

namespace klp {

class CInstallMgr;
class KLPScriptEngine;

struct HostConfig {
  // The run log's name in the temporary folder ("<name>_<application id>.log").
  const wchar_t* runLogName;
  // The script global that makes the run silent: no wizard, and message boxes
  // answered without a person (UnattendedRun.h).
  const char* silentGlobal;
  // The program file stays open until the process ends, shared for reading
  // only, so what is read from it later is what started.
  bool holdOwnFile;
  // Loads the configuration and the event script. False ends the run; it has
  // told the user or traced why.
  bool (*loadScripts)(const SwitchMap& switches);
  // Another instance holds the lock: brings it to the front.
  void (*activateRunning)();
  // After the lock, before COM and the first event; null for none.
  void (*beforeEvents)(KLPScriptEngine& engine);
  // Raised before the run, silent or windowed.
  void (CInstallMgr::*firstEvent)();
  void (*runSilently)(CInstallMgr& events);
  // Shows the wizard until its window is gone (nothing when the skin package
  // is missing); the wizard is gone when this returns.
  void (*runWindowed)(HINSTANCE instance);
};

int RunHost(HINSTANCE instance, const HostConfig& config);

}  // namespace klp
