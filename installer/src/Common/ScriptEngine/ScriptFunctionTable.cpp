/*
 * Publishes the host's native functions to scripts by walking one constant table from first to
 * last and assigning each function to the global of its name. Registration works on the state the
 * caller supplies and keeps nothing afterwards, so another state can be filled the same way.
 * Scripts find a function by the string in the table, so changing that string breaks the scripts
 * that call it, while renaming only the C++ function does not.
 */
#include "ScriptFunctionTable.h"

#include <lua.h>

#include "ScriptFunctions.h"

namespace klp {
namespace {

// One published function. Both members are filled by position from a row of kFunctions, and
// nothing ties the string to the function beside it: a row that pairs a name with the wrong
// function still compiles, and scripts would then run that function under the name.
struct Entry {
  const char* name;
  // Lua's signature for native functions: arguments are read from the state's stack, and the
  // return value is the number of results pushed.
  lua_CFunction function;
};

// The order of publication is part of the contract with the scripts.
constexpr Entry kFunctions[] = {
    {"Lua_UnCompress7z", Lua_UnCompress7z},                                  // 1
    {"Lua_RegSvr32", Lua_RegSvr32},                                          // 2
    {"Lua_RegistDll", Lua_RegistDll},                                        // 3
    {"Lua_RegQuery", Lua_RegQuery},                                          // 4
    {"Lua_RegAdd", Lua_RegAdd},                                              // 5
    {"Lua_RegDel", Lua_RegDel},                                              // 6
    {"Lua_CreateShortcut", Lua_CreateShortcut},                              // 7
    {"Lua_CreateDirectory", Lua_CreateDirectory},                            // 8
    {"Lua_CopyFile", Lua_CopyFile},                                          // 9
    {"Lua_MoveFile", Lua_MoveFile},                                          // 10
    {"Lua_RenameFile", Lua_RenameFile},                                      // 11
    {"Lua_DeleteFile", Lua_DeleteFile},                                      // 12
    {"Lua_DeleteFileEx", Lua_DeleteFileEx},                                  // 13
    {"Lua_Exec", Lua_Exec},                                                  // 14
    {"Lua_ExplorerExec", Lua_ExplorerExec},                                  // 15
    {"Lua_TaskKill", Lua_TaskKill},                                          // 16
    {"Lua_SCM", Lua_SCM},                                                    // 17
    {"Lua_RegVarByCSIDL", Lua_RegVarByCSIDL},                                // 18
    {"Lua_ExtractResource", Lua_ExtractResource},                            // 19
    {"Lua_GetOSVersion", Lua_GetOSVersion},                                  // 20
    {"Lua_Logout", Lua_Logout},                                              // 21
    {"Lua_MsgBox", Lua_MsgBox},                                              // 22
    {"Lua_DelFileRecursive", Lua_DelFileRecursive},                          // 23
    {"Lua_DelFileRecursiveEx", Lua_DelFileRecursiveEx},                      // 24
    {"Lua_DeleteFileAfterReboot", Lua_DeleteFileAfterReboot},                // 25
    {"Lua_IsWow64", Lua_IsWow64},                                            // 26
    {"Lua_GetProcessId", Lua_GetProcessId},                                  // 27
    {"Lua_ExitWindows", Lua_ExitWindows},                                    // 28
    {"Lua_GetModuleFileName", Lua_GetModuleFileName},                        // 29
    {"Lua_GetCommandLineArgv", Lua_GetCommandLineArgv},                      // 30
    {"Lua_EnablePrivilege", Lua_EnablePrivilege},                            // 31
    {"Lua_GetTempFileName", Lua_GetTempFileName},                            // 32
    {"Lua_GetTempPath", Lua_GetTempPath},                                    // 33
    {"Lua_ExpandEnv", Lua_ExpandEnv},                                        // 34
    {"Lua_GetImagePathByPid", Lua_GetImagePathByPid},                        // 35
    {"Lua_GetDriverInstallPath", Lua_GetDriverInstallPath},                  // 36
    {"Lua_GetFileVersion", Lua_GetFileVersion},                              // 37
    {"Lua_KillAllTaskByName", Lua_KillAllTaskByName},                        // 38
    {"Lua_KillAllTaskByPath", Lua_KillAllTaskByPath},                        // 39
    {"Lua_PathFileExists", Lua_PathFileExists},                              // 40
    {"Lua_PathYetAnotherMakeUniqueName", Lua_PathYetAnotherMakeUniqueName},  // 41
    {"Lua_ShellExec", Lua_ShellExec},                                        // 42
    {"Lua_RunAsCurrentUserLevel", Lua_RunAsCurrentUserLevel},                // 43
    {"Lua_IsARM64", Lua_IsARM64},                                            // 44
    {"Lua_InstallBegin", Lua_InstallBegin},                                  // 45
    {"Lua_InstallCommit", Lua_InstallCommit},                                // 46
    {"Lua_InstallEnd", Lua_InstallEnd},                                      // 47
    {"Lua_InstallRecover", Lua_InstallRecover},                              // 48
};

}  // namespace

// The loop takes its length from the array, so the table needs no null row at its end and a new
// row is picked up without another change. lua_register pushes the function and pops it into the
// global, which leaves the stack level after each row. An existing global of the same name is
// replaced, so of two rows with one name the later would win.
void RegisterScriptFunctions(lua_State* L) {
  for (const Entry& entry : kFunctions) lua_register(L, entry.name, entry.function);
}

}  // namespace klp
