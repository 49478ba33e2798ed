// Script-side memory blocks passed by address to native code: AString
// (ANSI text), WString (UTF-16 text) and RawBuffer (bytes with typed access).
#pragma once

struct lua_State;

namespace klp {

// Opens the three modules as globals, in the order AString, WString, RawBuffer.
void OpenScriptTypes(lua_State* L);

}  // namespace klp
