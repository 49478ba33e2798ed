/*
 * Loads each block module through luaL_requiref, which also sets its global, then pops the module
 * copy left on the stack.
 */
#include "ScriptTypes.h"

#include <lauxlib.h>
#include <lua.h>

#include "ScriptBlocks.h"

namespace klp {

void OpenScriptTypes(lua_State* L) {
  static const luaL_Reg kModules[] = {
      {"AString", OpenAString},
      {"WString", OpenWString},
      {"RawBuffer", OpenRawBuffer},
  };
  for (const luaL_Reg& module : kModules) {
    luaL_requiref(L, module.name, module.func, 1);
    lua_pop(L, 1);
  }
}

}  // namespace klp
