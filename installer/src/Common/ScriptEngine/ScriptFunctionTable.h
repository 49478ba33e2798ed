// The host's Lua_ functions, published as globals in a fixed order.
#pragma once

struct lua_State;

namespace klp {

void RegisterScriptFunctions(lua_State* L);

}  // namespace klp
