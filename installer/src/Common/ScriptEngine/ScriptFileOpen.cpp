#include "ScriptFileOpen.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstdio>
#include <cstring>

#include "TextConvert.h"

namespace klp {
namespace {

// What Lua's own io.open accepts: r, w or a, an optional +, then b's only.
bool IsOpenMode(const char* mode) {
  if (*mode == '\0' || !std::strchr("rwa", *mode++)) return false;
  if (*mode == '+') ++mode;
  return std::strspn(mode, "b") == std::strlen(mode);
}

int CloseStream(lua_State* L) {
  auto* stream = static_cast<luaL_Stream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
  const int result = std::fclose(stream->f);
  return luaL_fileresult(L, result == 0, nullptr);
}

int OpenFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const char* mode = luaL_optstring(L, 2, "r");
  luaL_argcheck(L, IsOpenMode(mode), 2, "invalid mode");
  // A closed handle until the file is open, as Lua's own io.open makes it:
  // an error in between leaves nothing for the collector to close.
  auto* stream = static_cast<luaL_Stream*>(lua_newuserdata(L, sizeof(luaL_Stream)));
  stream->f = nullptr;
  stream->closef = nullptr;
  luaL_setmetatable(L, LUA_FILEHANDLE);
  stream->f = _wfopen(Utf8ToWide(name).c_str(), Utf8ToWide(mode).c_str());
  if (!stream->f) return luaL_fileresult(L, 0, name);
  stream->closef = &CloseStream;
  return 1;
}

}  // namespace

void OpenFilesByWidePaths(lua_State* L) {
  lua_getglobal(L, "io");
  if (lua_istable(L, -1)) {
    lua_pushcfunction(L, &OpenFile);
    lua_setfield(L, -2, "open");
  }
  lua_pop(L, 1);
}

}  // namespace klp
