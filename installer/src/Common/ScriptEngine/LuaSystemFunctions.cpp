// System queries and the scripts' own trace line.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <lua.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DebugOutput.h"
#include "FileVersionText.h"
#include "ModulePath.h"
#include "ProcAddress.h"
#include "ScriptArgs.h"
#include "ScriptFunctions.h"
#include "WinHandles.h"

using namespace klp;

namespace {

constexpr USHORT kMachineArm64 = 0xAA64;  // IMAGE_FILE_MACHINE_ARM64

// Roots such as "C:", in letter order.
std::vector<std::wstring> FixedDrives() {
  std::vector<std::wstring> drives;
  const DWORD present = GetLogicalDrives();
  for (int bit = 0; bit <= 30; ++bit) {
    if (!(present & (1u << bit))) continue;
    const std::wstring root{static_cast<wchar_t>(L'A' + bit), L':'};
    if (GetDriveTypeW(root.c_str()) == DRIVE_FIXED) drives.push_back(root);
  }
  return drives;
}

}  // namespace

int Lua_Logout(lua_State* L) {
  DebugLine(L"%s", args::Text(L, 1).c_str());
  return results::Nothing(L);
}

int Lua_GetOSVersion(lua_State* L) {
  // Without a supported-OS list in the manifest, Windows 8.1 and later say
  // 6.2 here, so this is 6 on every system from Vista on.
  return results::Number(L, LOBYTE(LOWORD(GetVersion())));
}

int Lua_IsWow64(lua_State* L) {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  const auto isWow64Process = GetProc<IsWow64ProcessFn>(GetModuleHandleW(L"kernel32"), "IsWow64Process");
  BOOL wow64 = FALSE;
  if (!isWow64Process || !isWow64Process(GetCurrentProcess(), &wow64)) return results::Boolean(L, false);
  return results::Boolean(L, wow64 != FALSE);
}

int Lua_IsARM64(lua_State* L) {
  using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  // Looked up once (Windows 10 1511 and later have it); kernel32 never unloads.
  static const auto isWow64Process2 = GetProc<IsWow64Process2Fn>(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2");
  USHORT processMachine = 0;
  USHORT nativeMachine = 0;
  if (!isWow64Process2 || !isWow64Process2(GetCurrentProcess(), &processMachine, &nativeMachine)) {
    return results::Boolean(L, false);
  }
  return results::Boolean(L, nativeMachine == kMachineArm64);
}

int Lua_RegVarByCSIDL(lua_State* L) {
  const int32_t csidl = args::Integer(L, 2);
  wchar_t folder[MAX_PATH] = L"";
  if (!SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE)) {
    DebugLine(L"SHGetSpecialFolderPathW csidl=%d failed!\r\n", csidl);
    KLP_REPORT_PLAIN();
    return results::Boolean(L, false);
  }
  // Seen by every later path expansion and by the programs the installer starts.
  if (!SetEnvironmentVariableW(args::Text(L, 1).c_str(), folder)) {
    KLP_REPORT_FAILURE(L"SetEnvironmentVariableW failed!");
    return results::Boolean(L, false);
  }
  return results::Boolean(L, true);
}

int Lua_ExpandEnv(lua_State* L) { return results::Text(L, args::Path(L, args::FromEnd(L))); }

int Lua_GetDriverInstallPath(lua_State* L) {
  const std::wstring standard = args::ExpandPath(L"%ProgramFiles%\\");
  const std::vector<std::wstring> drives = FixedDrives();
  // The first fixed drive is the system's; a program-files folder of the
  // same name on a later drive is preferred.
  for (size_t i = 1; i < drives.size() && standard.size() >= 2; ++i) {
    const std::wstring candidate = drives[i] + standard.substr(2);
    if (PathFileExistsW(candidate.c_str())) return results::Text(L, candidate);
  }
  return results::Text(L, standard);
}

int Lua_GetFileVersion(lua_State* L) {
  const std::wstring file = args::Text(L, 1);
  if (!PathFileExistsW(file.c_str())) return results::Text(L, L"");
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return results::Text(L, L"");
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return results::Text(L, L"");
  return results::Text(L, FileVersionText(block.data(), block.size()));
}

int Lua_GetModuleFileName(lua_State* L) {
  // No module, or one that is not loaded, names the installer itself.
  HMODULE module = args::IsGiven(L, 1) ? GetModuleHandleW(args::Text(L, 1).c_str()) : nullptr;
  return results::Text(L, ModuleFilePath(module));
}

int Lua_GetCommandLineArgv(lua_State* L) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  const UniqueLocalMemory owner(reinterpret_cast<HLOCAL>(argv));
  if (!argv || count < 1) return results::Nothing(L);
  lua_createtable(L, count, 0);
  for (int i = 0; i < count; ++i) {
    results::Text(L, argv[i]);
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}
