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
    {"Lua_Logout", Lua_Logout},
};

}  // namespace

void RegisterScriptFunctions(lua_State* L) {
  for (const Entry& entry : kFunctions) lua_register(L, entry.name, entry.function);
}

}  // namespace klp
