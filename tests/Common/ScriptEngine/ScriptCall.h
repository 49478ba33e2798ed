// Calls the published functions from Lua, the way the scripts do, and hands
// back what they returned.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace klp::test {

struct ScriptValue {
  int type = -1;  // LUA_TNONE
  bool boolean = false;
  double number = 0;
  std::wstring text;
};

using ScriptGlobals = std::initializer_list<std::pair<const char*, std::wstring>>;

// Sets the globals (as texts), runs the chunk and returns its results.
std::vector<ScriptValue> RunScript(const std::string& chunk, ScriptGlobals globals = {});

// The chunk's single boolean result; a test failure if it gave anything else.
bool RunForBoolean(const std::string& chunk, ScriptGlobals globals = {});

}  // namespace klp::test
