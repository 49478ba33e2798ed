// Declarations of the Lua_ functions, grouped by the file that defines them.
#pragma once

struct lua_State;

// LuaSystemFunctions.cpp
int Lua_Logout(lua_State* L);
