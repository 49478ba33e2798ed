// Declarations of the Lua_ functions, grouped by the file that defines them.
#pragma once

struct lua_State;

// LuaSystemFunctions.cpp
int Lua_Logout(lua_State* L);

// LuaShellFunctions.cpp
int Lua_CreateShortcut(lua_State* L);
int Lua_Exec(lua_State* L);
int Lua_ExplorerExec(lua_State* L);
int Lua_MsgBox(lua_State* L);
int Lua_ShellExec(lua_State* L);
int Lua_RunAsCurrentUserLevel(lua_State* L);

// LuaProcessFunctions.cpp
int Lua_TaskKill(lua_State* L);
int Lua_SCM(lua_State* L);
int Lua_GetProcessId(lua_State* L);
int Lua_ExitWindows(lua_State* L);
int Lua_EnablePrivilege(lua_State* L);
int Lua_GetImagePathByPid(lua_State* L);
int Lua_KillAllTaskByName(lua_State* L);
int Lua_KillAllTaskByPath(lua_State* L);
