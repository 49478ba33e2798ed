#include "ScriptFunctionTable.h"

#include <lua.h>

#include "ScriptFunctions.h"

namespace klp {
namespace {

struct Entry {
  const char* name;
  lua_CFunction function;
};

// The order of publication is part of the contract with the scripts.
constexpr Entry kFunctions[] = {
    {"Lua_CreateShortcut", Lua_CreateShortcut},                // 7
    {"Lua_Exec", Lua_Exec},                                    // 14
    {"Lua_ExplorerExec", Lua_ExplorerExec},                    // 15
    {"Lua_Logout", Lua_Logout},
    {"Lua_MsgBox", Lua_MsgBox},                                // 22
    {"Lua_ShellExec", Lua_ShellExec},                          // 42
    {"Lua_RunAsCurrentUserLevel", Lua_RunAsCurrentUserLevel},  // 43
};

}  // namespace

void RegisterScriptFunctions(lua_State* L) {
  for (const Entry& entry : kFunctions) lua_register(L, entry.name, entry.function);
}

}  // namespace klp
