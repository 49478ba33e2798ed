// The native call bridge: GLibTab loads libraries by name, DllManager binds
// their exports as script functions called with the x86 conventions.
#pragma once

struct lua_State;

namespace klp {

// Opens DllManager (global module and "DllManagerMetaTable") and GLibTab.
void OpenNativeBridge(lua_State* L);

}  // namespace klp
