/*
 * Runs Lua chunks in the engine's one shared state and turns their results into values or text
 * that a test can compare. RunLua does the work: it sets the globals, loads and calls the chunk,
 * copies the results off the stack and has Show add their tostring form. RunScript, RunForBoolean,
 * RunScriptFiles, Call and Eval wrap it and differ in how they report errors. Because the state is
 * shared, globals set by one run are still there in the next.
 */
#include "ScriptRun.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <cstdio>

#include "KLPScriptEngine.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {
namespace {

// Arguments: values; results: what tostring shows for each.
int ShowValues(lua_State* L) {
  // n is taken before anything is pushed, so the loop reads only the arguments. Each
  // luaL_tolstring leaves one string on top, and returning n hands back just those strings, in
  // order.
  const int n = lua_gettop(L);
  luaL_checkstack(L, n, "too many results to show");
  for (int i = 1; i <= n; ++i) luaL_tolstring(L, i, nullptr);
  return n;
}

// Fills in `shown` of the values at base + 1 ... top, in a protected call: a
// __tostring that fails must not escape the test.
void Show(lua_State* L, int base, std::vector<ScriptValue>& values) {
  // values must hold one entry for each stack slot above base. Whatever this leaves on the stack,
  // strings or an error message, is dropped by RunLua's lua_settop.
  const int n = static_cast<int>(values.size());
  // Room for the function and n copies. lua_checkstack reports failure instead of raising an
  // error, which matters because this code runs outside a protected call.
  if (!lua_checkstack(L, n + 1)) {
    for (ScriptValue& value : values) value.shown = "(too many results to show)";
    return;
  }
  lua_pushcfunction(L, ShowValues);
  for (int i = 1; i <= n; ++i) lua_pushvalue(L, base + i);
  if (lua_pcall(L, n, n, 0) != LUA_OK) {
    const char* message = lua_tostring(L, -1);
    // The message is null when the error value is neither a string nor a number. One failing value
    // marks all of them, since they are converted in a single call.
    for (ScriptValue& value : values) value.shown = std::string("(tostring failed: ") + (message ? message : "") + ")";
    return;
  }
  for (int i = 0; i < n; ++i) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -n + i, &length);
    // The n strings are on top: with n = 3, i = 0 reads index -3, the first result. The explicit
    // length keeps text after an embedded zero.
    values[i].shown.assign(text, length);
  }
}

// Eval's helpers.
int Kind(lua_State* L) {
  // Userdata is recognised by the metatable registered under the name plus "MetaTable", for
  // example "AStringMetaTable". Anything else falls through to Lua's own type name.
  for (const char* name : {"AString", "WString", "RawBuffer", "DllManager"}) {
    if (luaL_testudata(L, 1, (std::string(name) + "MetaTable").c_str())) {
      lua_pushstring(L, name);
      return 1;
    }
  }
  lua_pushstring(L, luaL_typename(L, 1));
  return 1;
}

int BlockSize(lua_State* L) {
  // Only a full userdata has a block to measure; a light userdata has a different type tag and
  // gives -1 like any other value.
  lua_pushnumber(L, lua_type(L, 1) == LUA_TUSERDATA ? static_cast<lua_Number>(lua_rawlen(L, 1)) : -1);
  return 1;
}

int BlockHex(lua_State* L) {
  std::string hex;
  if (lua_type(L, 1) == LUA_TUSERDATA) {
    const auto* bytes = static_cast<const unsigned char*>(lua_touserdata(L, 1));
    for (size_t i = 0; i < lua_rawlen(L, 1); ++i) {
      // Two digits and the terminator; a byte of 10 becomes "0a", so each byte always takes two
      // characters.
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
      hex += pair;
    }
  }
  lua_pushstring(L, hex.c_str());
  return 1;
}

int AddressOf(lua_State* L) {
  // lua_touserdata gives null for a value that is not a userdata, so the result is then 0.
  lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(lua_touserdata(L, 1))));
  return 1;
}

void InstallEvalHelpers(lua_State* L) {
  lua_register(L, "kind", Kind);
  lua_register(L, "blocksize", BlockSize);
  lua_register(L, "blockhex", BlockHex);
  lua_register(L, "addressof", AddressOf);
  lua_pushnumber(L, sizeof(void*));
  lua_setglobal(L, "ptrsize");
}

// A chunk as a failure message names it: whole scripts are long.
std::string Named(const std::string& chunk) {
  constexpr size_t kShown = 300;
  return chunk.size() <= kShown ? chunk : chunk.substr(0, kShown) + "...";
}

}  // namespace

ScriptRun RunLua(const std::string& chunk, ScriptGlobals globals) {
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  // These are not removed afterwards, so a later chunk sees them unless it sets them again.
  for (const auto& [name, value] : globals) engine.SetGlobalString(name, value);
  lua_State* L = engine.State();
  const int base = lua_gettop(L);
  ScriptRun run;
  // Named by its text, as luaL_loadstring names a chunk.
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), chunk.c_str()) != LUA_OK ||
      lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
    // A failed load and a failed call both leave one error value on top. The call is skipped when
    // the load fails.
    const char* message = lua_tostring(L, -1);
    run.error = message ? message : "(no message)";
    lua_settop(L, base);
    return run;
  }
  run.ok = true;
  for (int i = base + 1; i <= lua_gettop(L); ++i) {
    ScriptValue value;
    value.type = lua_type(L, i);
    // Lua's truth rule: everything except nil and false counts as true, even the number 0. Check
    // type before relying on this field.
    value.boolean = lua_toboolean(L, i) != 0;
    // The type is checked first because lua_tonumber would also convert a numeric string such as
    // "5".
    if (value.type == LUA_TNUMBER) value.number = lua_tonumber(L, i);
    if (value.type == LUA_TSTRING) value.text = Utf8ToWide(lua_tostring(L, i));
    run.values.push_back(value);
  }
  // Must come before the stack is reset, since it reads the results from their slots again.
  Show(L, base, run.values);
  lua_settop(L, base);
  return run;
}

std::vector<ScriptValue> RunScript(const std::string& chunk, ScriptGlobals globals) {
  ScriptRun run = RunLua(chunk, globals);
  if (!run.ok) ADD_FAILURE() << Named(chunk) << ": " << run.error;
  // A member of a local is not moved on return by itself; the explicit move saves copying the
  // vector. After a script error it is empty.
  return std::move(run.values);
}

bool RunForBoolean(const std::string& chunk, ScriptGlobals globals) {
  const ScriptRun run = RunLua(chunk, globals);
  if (!run.ok) {
    ADD_FAILURE() << Named(chunk) << ": " << run.error;
    return false;
  }
  // The type is tested because RunLua fills in boolean for every type, so a chunk returning 1
  // would otherwise pass as true.
  if (run.values.size() != 1 || run.values[0].type != LUA_TBOOLEAN) {
    ADD_FAILURE() << Named(chunk) << " did not return one boolean";
    return false;
  }
  return run.values[0].boolean;
}

std::vector<std::wstring> ScriptSources(const std::wstring& script) {
  const std::wstring list = L".chunk";
  // The length test comes first so that the subtraction cannot wrap for a path shorter than the
  // suffix.
  if (script.size() < list.size() || script.compare(script.size() - list.size(), list.size(), list) != 0) {
    return {script};
  }
  // Keeps the trailing separator. Without any separator, npos + 1 is 0 and the folder is empty, so
  // names stay relative.
  const std::wstring folder = script.substr(0, script.find_last_of(L"\\/") + 1);
  if (!Exists(script)) ADD_FAILURE() << WideToUtf8(script) << " does not exist";
  const std::string text = ReadFile(script);
  std::vector<std::wstring> sources;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack a newline; its end is then the end of the text.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    // Trims both ends, including the \r of a CRLF file. For "  a/b.lua \r", first is 2 and the
    // last kept character is at 8, so 7 characters remain: "a/b.lua".
    line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    std::wstring source = folder + Utf8ToWide(line);
    for (wchar_t& c : source) c = c == L'/' ? L'\\' : c;
    sources.push_back(source);
  }
  if (sources.empty()) ADD_FAILURE() << WideToUtf8(script) << " names no source file";
  return sources;
}

void RunScriptFiles(const std::wstring& script) {
  for (const std::wstring& source : ScriptSources(script)) {
    if (!Exists(source)) {
      ADD_FAILURE() << WideToUtf8(source) << " does not exist";
      // Later files still run after a missing or failing one, so one test run reports every
      // problem.
      continue;
    }
    const ScriptRun run = RunLua(ReadFile(source));
    if (!run.ok) ADD_FAILURE() << WideToUtf8(source) << ": " << run.error;
  }
}

std::wstring Call(const std::string& expression) {
  // table.pack records the count in r.n, so nil results are kept: "1, nil, 'a'" shows as 1, nil,
  // "a". The length operator could stop at the nil.
  const ScriptRun run = RunLua("local r = table.pack(" + expression +
                               ")\n"
                               "local shown = {}\n"
                               "for i = 1, r.n do\n"
                               "  local v = r[i]\n"
                               "  shown[i] = type(v) == 'string' and ('\"' .. v .. '\"') or tostring(v)\n"
                               "end\n"
                               "return table.concat(shown, ', ')");
  if (!run.ok) {
    ADD_FAILURE() << "script error: " << run.error;
    return L"<script error>";
  }
  return run.values.empty() ? L"" : run.values[0].text;
}

std::string Eval(const std::string& chunk) {
  // The comma expression makes this a static initializer, so the helpers are registered once, on
  // the first Eval. A chunk that overwrites one of them changes it for later chunks too.
  static const bool installed = (InstallEvalHelpers(KLPScriptEngine::Instance().State()), true);
  (void)installed;
  const ScriptRun run = RunLua(chunk);
  if (!run.ok) return "error: " + run.error;
  std::string out;
  // "return 1, nil, 'x'" gives "1|nil|x", and a chunk without results gives an empty string.
  for (size_t i = 0; i < run.values.size(); ++i) {
    if (i > 0) out += "|";
    out += run.values[i].shown;
  }
  return out;
}

void ExpectAll(std::initializer_list<EvalCase> cases, const std::string& prelude) {
  // The prelude is joined to the chunk with nothing between them, so it has to end in a space,
  // newline or semicolon where Lua needs one. Globals left by one case remain for the next.
  for (const EvalCase& c : cases) EXPECT_EQ(Eval(prelude + c.chunk), c.expected) << c.chunk;
}

}  // namespace klp::test
