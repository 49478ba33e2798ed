#include "NativeBridge.h"

#include <windows.h>

#include <lauxlib.h>
#include <lua.h>

#include <string>

#include "BoundExport.h"
#include "DebugOutput.h"
#include "LibrarySearch.h"
#include "ProcAddress.h"
#include "ScriptArgs.h"
#include "WinHandles.h"

namespace klp {
namespace {

constexpr char kDllManagerMetaTable[] = "DllManagerMetaTable";
constexpr char kGLibTabMetaTable[] = "GlobalLibTableMetaTable";

// A module value: a block holding the handle. It owns one reference of the
// library, released only by UnLoad (no finaliser: scripts keep libraries
// loaded for the whole run).
void PushModule(lua_State* L, UniqueModule module) {
  auto* slot = static_cast<HMODULE*>(lua_newuserdata(L, sizeof(HMODULE)));
  *slot = module.release();
  luaL_setmetatable(L, kDllManagerMetaTable);
}

HMODULE* ModuleAt(lua_State* L, int index) {
  return index > 0 ? static_cast<HMODULE*>(luaL_testudata(L, index, kDllManagerMetaTable)) : nullptr;
}

int PushError(lua_State* L, DWORD error) {
  lua_pushnil(L);
  lua_pushnumber(L, error);
  return 2;
}

// DllManager.Load(name): a module value not kept in GLibTab.
int Load(lua_State* L) {
  const std::wstring name = args::Text(L, args::FromEnd(L));
  UniqueModule module(LoadScriptLibrary(name));
  if (!module) return PushError(L, GetLastError());
  PushModule(L, std::move(module));
  return 1;
}

// module:UnLoad(): gives back the module value's reference. The handle stays
// in the block; scripts drop the value (and its GLibTab entry) themselves.
int UnLoad(lua_State* L) {
  if (HMODULE* module = ModuleAt(L, args::FromEnd(L))) FreeLibrary(*module);
  return results::Nil(L);
}

// module:Get(name [, resultType [, callerCleans]]): a bound function for the
// export and 0. With more arguments the last two are the type and the flag.
int Get(lua_State* L) {
  const HMODULE* module = ModuleAt(L, 1);
  if (!module) {
    DebugLine(L"if (nullptr == phMod)");
    lua_pushnil(L);
    lua_pushstring(L, "hModule is nil");
    return 2;
  }
  const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "";
  void* const address = GetProc<void*>(*module, name);
  if (!address) {
    const DWORD error = GetLastError();
    DebugText(L"if (nullptr == pfn)");
    return PushError(L, error);
  }
  const int count = lua_gettop(L);
  const int typeIndex = count == 3 ? 3 : count >= 4 ? count - 1 : 0;
  const int flagIndex = count >= 4 ? count : 0;
  PushBoundExport(L, address, typeIndex, flagIndex);
  lua_pushnumber(L, 0);
  return 2;
}

int OpenDllManager(lua_State* L) {
  static const luaL_Reg kMethods[] = {{"UnLoad", UnLoad}, {"Get", Get}, {nullptr, nullptr}};
  luaL_newmetatable(L, kDllManagerMetaTable);
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  luaL_setfuncs(L, kMethods, 0);
  lua_pop(L, 1);
  static const luaL_Reg kModule[] = {{"Load", Load}, {nullptr, nullptr}};
  luaL_newlib(L, kModule);
  return 1;
}

// GLibTab[name]: runs only for keys the table does not hold yet. A library
// that loads is stored under the key exactly as written, so "kernel32" and
// "Kernel32" are separate entries; one that does not load is tried again on
// the next lookup.
int GLibTabIndex(lua_State* L) {
  const int keyType = lua_type(L, 2);
  if (!lua_istable(L, 1) || (keyType != LUA_TSTRING && keyType != LUA_TNUMBER)) return results::Nil(L);
  UniqueModule module(LoadScriptLibrary(args::Text(L, 2)));
  if (!module) return results::Nil(L);
  PushModule(L, std::move(module));
  lua_pushvalue(L, 2);
  lua_pushvalue(L, -2);
  lua_rawset(L, 1);
  return 1;
}

void OpenGLibTab(lua_State* L) {
  luaL_newmetatable(L, kGLibTabMetaTable);
  lua_pushcfunction(L, GLibTabIndex);
  lua_setfield(L, -2, "__index");
  lua_newtable(L);
  lua_pushvalue(L, -2);
  lua_setmetatable(L, -2);
  lua_setglobal(L, "GLibTab");
  lua_pop(L, 1);
}

}  // namespace

void OpenNativeBridge(lua_State* L) {
  luaL_requiref(L, "DllManager", OpenDllManager, 1);
  lua_pop(L, 1);
  OpenGLibTab(L);
}

}  // namespace klp
