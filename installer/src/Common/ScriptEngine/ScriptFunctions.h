// Declarations of the Lua_ functions, grouped by the file that defines them.
#pragma once

// Gives the registration table the addresses of the native functions that scripts call. Each has
// the shape of a lua_CFunction, so the forward declaration of the state is enough and the Lua
// headers are not needed here. They sit in the global namespace, and the table inside klp finds
// them by ordinary outward name lookup. Every function declared here has a row in that table, so
// each needs a definition with exactly this signature or the link fails. A new function needs both
// a declaration and a row; the order here has no effect on the order of publication.
struct lua_State;

// LuaSystemFunctions.cpp
int Lua_Logout(lua_State* L);
int Lua_GetOSVersion(lua_State* L);
int Lua_IsWow64(lua_State* L);
int Lua_IsARM64(lua_State* L);
int Lua_RegVarByCSIDL(lua_State* L);
int Lua_ExpandEnv(lua_State* L);
int Lua_GetDriverInstallPath(lua_State* L);
int Lua_GetFileVersion(lua_State* L);
int Lua_GetModuleFileName(lua_State* L);
int Lua_GetCommandLineArgv(lua_State* L);

// LuaFileFunctions.cpp
int Lua_CreateDirectory(lua_State* L);
int Lua_CopyFile(lua_State* L);
int Lua_MoveFile(lua_State* L);
int Lua_RenameFile(lua_State* L);
int Lua_DeleteFile(lua_State* L);
int Lua_DeleteFileEx(lua_State* L);
int Lua_DelFileRecursive(lua_State* L);
int Lua_DelFileRecursiveEx(lua_State* L);
int Lua_DeleteFileAfterReboot(lua_State* L);
int Lua_PathFileExists(lua_State* L);
int Lua_PathYetAnotherMakeUniqueName(lua_State* L);
int Lua_GetTempFileName(lua_State* L);
int Lua_GetTempPath(lua_State* L);

// LuaRegistryFunctions.cpp
int Lua_RegQuery(lua_State* L);
int Lua_RegAdd(lua_State* L);
int Lua_RegDel(lua_State* L);

// LuaShellFunctions.cpp
int Lua_CreateShortcut(lua_State* L);
int Lua_Exec(lua_State* L);
int Lua_ExplorerExec(lua_State* L);
int Lua_MsgBox(lua_State* L);
int Lua_ShellExec(lua_State* L);
int Lua_RunAsCurrentUserLevel(lua_State* L);

// LuaExtractFunctions.cpp
int Lua_UnCompress7z(lua_State* L);
int Lua_ExtractResource(lua_State* L);

// LuaInstallFunctions.cpp
int Lua_InstallBegin(lua_State* L);
int Lua_InstallCommit(lua_State* L);
int Lua_InstallEnd(lua_State* L);
int Lua_InstallRecover(lua_State* L);

// LuaRegisterFunctions.cpp
int Lua_RegSvr32(lua_State* L);
int Lua_RegistDll(lua_State* L);

// LuaProcessFunctions.cpp
int Lua_TaskKill(lua_State* L);
int Lua_SCM(lua_State* L);
int Lua_GetProcessId(lua_State* L);
int Lua_ExitWindows(lua_State* L);
int Lua_EnablePrivilege(lua_State* L);
int Lua_GetImagePathByPid(lua_State* L);
int Lua_KillAllTaskByName(lua_State* L);
int Lua_KillAllTaskByPath(lua_State* L);
