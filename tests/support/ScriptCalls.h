// Runs script text in the engine's one state and shows what a call gave, in
// a form a test compares directly: each result as Lua's tostring, texts in
// double quotes, joined by ", "; a call that returns nothing shows as "".
// A script error fails the test instead of reaching the engine's error
// handler, whose message box would end the test program.
#pragma once

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>

#include "KLPScriptEngine.h"
#include "TextConvert.h"

namespace klp::test {

inline std::wstring RunChunk(const std::string& chunk) {
  lua_State* L = KLPScriptEngine::Instance().State();
  const int top = lua_gettop(L);
  std::wstring shown;
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "test") != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    ADD_FAILURE() << "script error: " << lua_tostring(L, -1);
    shown = L"<script error>";
  } else if (const char* text = lua_tostring(L, -1)) {
    shown = Utf8ToWide(text);
  }
  lua_settop(L, top);
  return shown;
}

// `expression` is evaluated once; all its results are shown.
inline std::wstring Call(const std::string& expression) {
  return RunChunk("local r = table.pack(" + expression +
                  ")\n"
                  "local shown = {}\n"
                  "for i = 1, r.n do\n"
                  "  local v = r[i]\n"
                  "  shown[i] = type(v) == 'string' and ('\"' .. v .. '\"') or tostring(v)\n"
                  "end\n"
                  "return table.concat(shown, ', ')");
}

// A text as Call shows it.
inline std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace klp::test
