/*
 * Turns the results or the error of a Lua chunk into one string, so that a test can compare
 * several values at once. The first Eval registers the helper functions in the engine's state, and
 * they stay there for later chunks. Globals that a chunk sets stay as well, while the stack
 * returns to its old height after each run.
 */
#include "ScriptEval.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "KLPScriptEngine.h"

namespace klp::test {
namespace {

int Kind(lua_State* L) {
  for (const char* name : {"AString", "WString", "RawBuffer", "DllManager"}) {
    // luaL_testudata gives null for a value of another type instead of raising an error, so the
    // names can be tried in turn.
    if (luaL_testudata(L, 1, (std::string(name) + "MetaTable").c_str())) {
      lua_pushstring(L, name);
      return 1;
    }
  }
  lua_pushstring(L, luaL_typename(L, 1));
  return 1;
}

int BlockSize(lua_State* L) {
  lua_pushnumber(L, lua_type(L, 1) == LUA_TUSERDATA ? static_cast<lua_Number>(lua_rawlen(L, 1)) : -1);
  return 1;
}

int BlockHex(lua_State* L) {
  std::string hex;
  if (lua_type(L, 1) == LUA_TUSERDATA) {
    const auto* bytes = static_cast<const unsigned char*>(lua_touserdata(L, 1));
    for (size_t i = 0; i < lua_rawlen(L, 1); ++i) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
      hex += pair;
    }
  }
  lua_pushstring(L, hex.c_str());
  return 1;
}

int AddressOf(lua_State* L) {
  // A number holds integers exactly up to 2^53, which covers user-mode addresses. A value that is
  // no userdata gives 0.
  lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(lua_touserdata(L, 1))));
  return 1;
}

void InstallHelpers(lua_State* L) {
  lua_register(L, "kind", Kind);
  lua_register(L, "blocksize", BlockSize);
  lua_register(L, "blockhex", BlockHex);
  lua_register(L, "addressof", AddressOf);
  lua_pushnumber(L, sizeof(void*));
  lua_setglobal(L, "ptrsize");
}

}  // namespace

std::string Eval(const std::string& chunk) {
  lua_State* L = KLPScriptEngine::Instance().State();
  // The static's initializer runs once per process, whatever the number of calls.
  static const bool installed = (InstallHelpers(L), true);
  (void)installed;
  const int top = lua_gettop(L);
  std::string out;
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
    const char* message = lua_tostring(L, -1);
    out = std::string("error: ") + (message ? message : "(no message)");
  } else {
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
      if (i > top + 1) out += "|";
      size_t length = 0;
      // luaL_tolstring pushes its text on the stack. The text must be copied before the pop, and
      // the pop must come before the loop reads lua_gettop again, or the text would count as one
      // more result.
      const char* text = luaL_tolstring(L, i, &length);
      out.append(text, length);
      lua_pop(L, 1);
    }
  }
  lua_settop(L, top);
  return out;
}

void ExpectAll(std::initializer_list<EvalCase> cases, const std::string& prelude) {
  // Nothing is put between the two texts, so a prelude has to end in a space or line break where
  // its last word could run into the chunk.
  for (const EvalCase& c : cases) EXPECT_EQ(Eval(prelude + c.chunk), c.expected) << c.chunk;
}

}  // namespace klp::test
