// Lua's io.open takes the script's path (UTF-8, like every script text) to
// the C library, which reads it in the ANSI code page: a file in a folder
// named in another script could not be opened. This io.open gives the path
// to the system as UTF-16; the file handle it returns is Lua's own, so every
// file method works on it as before.
#pragma once

struct lua_State;

namespace klp {

// Replaces io.open in the state's io library (opened before).
void OpenFilesByWidePaths(lua_State* L);

}  // namespace klp
