// System queries and the scripts' own trace line.
#include <windows.h>

#include <lua.h>

#include "DebugOutput.h"
#include "ScriptArgs.h"
#include "ScriptFunctions.h"

using namespace klp;

int Lua_Logout(lua_State* L) {
  DebugLine(L"%s", args::Text(L, 1).c_str());
  return results::Nothing(L);
}
