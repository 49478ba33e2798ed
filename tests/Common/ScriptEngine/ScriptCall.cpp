/*
 * Runs a Lua chunk in the engine's one state and copies its results into C++ values before putting
 * the stack back to its old height. Globals set for a call stay in that state, so later chunks see
 * them too. A chunk that fails to load or run is a test failure with no results, which
 * RunForBoolean reports again and turns into false.
 */
#include "ScriptCall.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include "KLPScriptEngine.h"
#include "TextConvert.h"

namespace klp::test {

std::vector<ScriptValue> RunScript(const std::string& chunk, ScriptGlobals globals) {
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  for (const auto& [name, value] : globals) engine.SetGlobalString(name, value);
  lua_State* L = engine.State();
  const int base = lua_gettop(L);
  std::vector<ScriptValue> values;
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
    ADD_FAILURE() << chunk << ": " << lua_tostring(L, -1);
    lua_settop(L, base);
    return values;
  }
  for (int i = base + 1; i <= lua_gettop(L); ++i) {
    ScriptValue value;
    value.type = lua_type(L, i);
    value.boolean = lua_toboolean(L, i) != 0;
    if (value.type == LUA_TNUMBER) value.number = lua_tonumber(L, i);
    // Only real strings are read as text, and the text ends at its first zero byte.
    if (value.type == LUA_TSTRING) value.text = Utf8ToWide(lua_tostring(L, i));
    values.push_back(value);
  }
  lua_settop(L, base);
  return values;
}

bool RunForBoolean(const std::string& chunk, ScriptGlobals globals) {
  const auto values = RunScript(chunk, globals);
  if (values.size() != 1 || values[0].type != LUA_TBOOLEAN) {
    ADD_FAILURE() << chunk << " did not return one boolean";
    return false;
  }
  return values[0].boolean;
}

}  // namespace klp::test
