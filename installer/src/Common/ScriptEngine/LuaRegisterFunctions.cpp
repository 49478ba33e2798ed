// Script functions that register or unregister a COM library: in this
// process through its own entry points, or through the system's regsvr32.
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "DebugOutput.h"
#include "LibrarySearch.h"
#include "PathText.h"
#include "ProcAddress.h"
#include "ScriptArgs.h"
#include "ScriptFunctions.h"
#include "StartProgram.h"
#include "SystemFolders.h"
#include "WinHandles.h"

using namespace klp;

namespace {

bool ExistsOrReport(const wchar_t* function, const std::wstring& path) {
  if (PathFileExistsW(path.c_str())) return true;
  DebugMissingPath(function, path);
  return false;
}

}  // namespace

int Lua_RegSvr32(lua_State* L) {
  // A library's registration may create COM objects of its own.
  ScopedOleInitialize ole;
  const std::wstring library = args::Path(L, 1);
  if (!ExistsOrReport(L"Lua_RegSvr32", library)) return results::Boolean(L, false);

  UniqueModule module(LoadScriptLibrary(library));
  if (!module) {
    DebugLine(L"Fun:%s, Description: LoadLibrary %s Failed!\r\n", L"Lua_RegSvr32", library.c_str());
    KLP_REPORT_PLAIN();
    return results::Boolean(L, false);
  }
  using EntryPoint = HRESULT(STDAPICALLTYPE*)();
  const char* name = args::Flag(L, 2) ? "DllRegisterServer" : "DllUnregisterServer";
  const auto entry = GetProc<EntryPoint>(module.get(), name);
  return results::Boolean(L, entry != nullptr && SUCCEEDED(entry()));
}

int Lua_RegistDll(lua_State* L) {
  ScopedOleInitialize ole;
  const std::wstring library = args::Path(L, 1);
  if (!ExistsOrReport(L"Lua_RegistDll", library)) return results::Boolean(L, false);

  // The tool runs on its own: whatever it later reports, it was started.
  // The system folder's regsvr32, never one beside the installer.
  const std::wstring arguments = args::Text(L, 2) + L" \"" + library + L"\"";
  if (StartProgram(JoinPath(SystemFolder(), L"regsvr32.exe"), arguments, SW_HIDE)) return results::Boolean(L, true);
  DebugLine(L"reg failed!!! %d", static_cast<int>(GetLastError()));
  return results::Boolean(L, false);
}
