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
    {"Lua_RegQuery", Lua_RegQuery},                                          // 4
    {"Lua_RegAdd", Lua_RegAdd},                                              // 5
    {"Lua_RegDel", Lua_RegDel},                                              // 6
    {"Lua_CreateDirectory", Lua_CreateDirectory},                            // 8
    {"Lua_CopyFile", Lua_CopyFile},                                          // 9
    {"Lua_MoveFile", Lua_MoveFile},                                          // 10
    {"Lua_RenameFile", Lua_RenameFile},                                      // 11
    {"Lua_DeleteFile", Lua_DeleteFile},                                      // 12
    {"Lua_DeleteFileEx", Lua_DeleteFileEx},                                  // 13
    {"Lua_RegVarByCSIDL", Lua_RegVarByCSIDL},                                // 18
    {"Lua_GetOSVersion", Lua_GetOSVersion},                                  // 20
    {"Lua_Logout", Lua_Logout},
    {"Lua_DelFileRecursive", Lua_DelFileRecursive},                          // 23
    {"Lua_DelFileRecursiveEx", Lua_DelFileRecursiveEx},                      // 24
    {"Lua_DeleteFileAfterReboot", Lua_DeleteFileAfterReboot},                // 25
    {"Lua_IsWow64", Lua_IsWow64},                                            // 26
    {"Lua_GetModuleFileName", Lua_GetModuleFileName},                        // 29
    {"Lua_GetCommandLineArgv", Lua_GetCommandLineArgv},                      // 30
    {"Lua_GetTempFileName", Lua_GetTempFileName},                            // 32
    {"Lua_GetTempPath", Lua_GetTempPath},                                    // 33
    {"Lua_ExpandEnv", Lua_ExpandEnv},                                        // 34
    {"Lua_GetDriverInstallPath", Lua_GetDriverInstallPath},                  // 36
    {"Lua_GetFileVersion", Lua_GetFileVersion},                              // 37
    {"Lua_PathFileExists", Lua_PathFileExists},                              // 40
    {"Lua_PathYetAnotherMakeUniqueName", Lua_PathYetAnotherMakeUniqueName},  // 41
    {"Lua_IsARM64", Lua_IsARM64},                                            // 44
};

}  // namespace

void RegisterScriptFunctions(lua_State* L) {
  for (const Entry& entry : kFunctions) lua_register(L, entry.name, entry.function);
}

}  // namespace klp
