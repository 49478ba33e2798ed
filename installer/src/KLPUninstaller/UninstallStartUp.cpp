#include "UninstallStartUp.h"

#include <memory>

#include "CommandLineSwitches.h"
#include "DebugOutput.h"
#include "DlgUninstall.h"
#include "InstallFolder.h"
#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "ModulePath.h"
#include "PathText.h"
#include "QXBaseLog.h"
#include "RunLog.h"
#include "SingleInstance.h"
#include "SmallFile.h"
#include "TextConvert.h"
#include "UnattendedRun.h"
#include "WinHandles.h"
#include "WizardStartUp.h"

namespace klp {
namespace {

constexpr uint64_t kMaxScriptBytes = 64 * 1024 * 1024;

std::wstring OwnFolder() { return ParentFolder(ModuleFilePath(nullptr)); }

// The scripts are compiled chunks of ours: this build's header (Lua 5.2,
// little-endian, 4-byte int and instruction, this build's size_t, 8-byte
// numbers). Source text is refused: the loader would take a text anyone
// wrote as readily as our chunk.
bool IsOurChunk(const std::string& bytes) {
  const unsigned char header[] = {0x1B, 'L', 'u', 'a', 0x52, 0x00, 0x01, 4, sizeof(size_t), 4, 8, 0x00,
                                  0x19, 0x93, '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= sizeof header &&
         bytes.compare(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header) == 0;
}

void Tell(bool silent, const std::wstring& text) {
  if (!silent) MessageBoxW(nullptr, text.c_str(), L"提醒", MB_OK | MB_ICONWARNING);
}

// Loads the two files. A user who started the uninstaller by hand is told
// why nothing happens; a silent run (a management tool) only traces it.
bool LoadScripts(const std::wstring& folder, bool silent) {
  for (const wchar_t* name : {kUninstallConfigFile, kUninstallScriptFile}) {
    if (DoScriptFile(JoinPath(folder, name))) continue;
    DebugLine(L"DoScriptFile failed, %s\r\n", name);
    Tell(silent, std::wstring(L"卸载程序的文件“") + name + L"”缺失或已损坏，无法继续卸载。\r\n请重新安装本软件后再卸载。");
    return false;
  }
  return true;
}

}  // namespace

bool DoScriptFile(const std::wstring& path) {
  std::string bytes;
  if (!ReadSmallFile(path, kMaxScriptBytes, bytes)) {
    KLP_REPORT_FAILURE(L"ReadFile failed.");
    return false;
  }
  if (!IsOurChunk(bytes)) {
    DebugLine(L"%s: not a compiled chunk of this build\r\n", path.c_str());
    return false;
  }
  const std::string chunkName = WideToUtf8(FileName(path));
  return KLPScriptEngine::Instance().DoBuffer(bytes.data(), bytes.size(), chunkName.c_str());
}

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
