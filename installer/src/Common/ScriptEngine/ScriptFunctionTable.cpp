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
    {"Lua_TaskKill", Lua_TaskKill},                            // 16
    {"Lua_SCM", Lua_SCM},                                      // 17
    {"Lua_Logout", Lua_Logout},
    {"Lua_MsgBox", Lua_MsgBox},                                // 22
    {"Lua_GetProcessId", Lua_GetProcessId},                    // 27
    {"Lua_ExitWindows", Lua_ExitWindows},                      // 28
    {"Lua_EnablePrivilege", Lua_EnablePrivilege},              // 31
    {"Lua_GetImagePathByPid", Lua_GetImagePathByPid},          // 35
    {"Lua_KillAllTaskByName", Lua_KillAllTaskByName},          // 38
    {"Lua_KillAllTaskByPath", Lua_KillAllTaskByPath},          // 39
    {"Lua_ShellExec", Lua_ShellExec},                          // 42
    {"Lua_RunAsCurrentUserLevel", Lua_RunAsCurrentUserLevel},  // 43
};

}  // namespace

void RegisterScriptFunctions(lua_State* L) {
  for (const Entry& entry : kFunctions) lua_register(L, entry.name, entry.function);
}

}  // namespace klp
