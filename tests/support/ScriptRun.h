// Runs script code in the engine's one state for tests, with a plain
// lua_pcall: a script error comes back to the test instead of reaching the
// engine's error handler, whose message box would end the test program.
// One runner, RunLua; the functions below it differ only in how they show
// the results and whether a script error fails the test.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace klp::test {

// One result of a chunk.
struct ScriptValue {
  int type = -1;  // LUA_TNONE
  bool boolean = false;
  double number = 0;
  std::wstring text;  // strings only
  std::string shown;  // as tostring shows it (UTF-8; AString and WString show their text)
};

struct ScriptRun {
  bool ok = false;
  std::string error;  // the message when the chunk did not load or run
  std::vector<ScriptValue> values;
};

// Globals set (as texts) before a chunk runs.
using ScriptGlobals = std::initializer_list<std::pair<const char*, std::wstring>>;

// Sets the globals, runs `chunk` and gives its results; the state's stack is
// as before afterwards.
ScriptRun RunLua(const std::string& chunk, ScriptGlobals globals = {});

// --- a script error fails the test ---------------------------------------

// The chunk's results.
std::vector<ScriptValue> RunScript(const std::string& chunk, ScriptGlobals globals = {});
// The chunk's single boolean result; a test failure if it gave anything else.
bool RunForBoolean(const std::string& chunk, ScriptGlobals globals = {});
// What `expression` gives, evaluated once, in a form a test compares
// directly: each result as Lua's tostring, texts in double quotes, joined by
// ", "; nothing shows as "", a script error as "<script error>".
std::wstring Call(const std::string& expression);
// A text as Call shows it.
inline std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// The source files of a script as the packer reads it: the file itself, or
// the files that a .chunk list names (one a line, relative to the list;
// blank lines and # lines aside), in order.
std::vector<std::wstring> ScriptSources(const std::wstring& script);
// Runs a script's source files one after another, each a chunk of its own,
// as the packer's compiled chunk runs them (luac makes every file a function
// of its own, so they share only globals); a script error fails the test.
void RunScriptFiles(const std::wstring& script);

// --- a script error is a result ------------------------------------------

// The chunk's results as tostring shows them, joined by "|", or "error: " and
// the message. These globals are there for the chunk:
//   kind(v)       "AString", "WString", "RawBuffer", "DllManager" or type(v)
//   blocksize(u)  a full userdata's size in bytes
//   blockhex(u)   a full userdata's bytes as lower-case hex
//   addressof(u)  a light or full userdata's address as a number
//   ptrsize       the size of a native pointer
std::string Eval(const std::string& chunk);

// One chunk and the text Eval must give for it.
struct EvalCase {
  const char* chunk;
  const char* expected;
};
// Expects each case's text, running `prelude` before every chunk.
void ExpectAll(std::initializer_list<EvalCase> cases, const std::string& prelude = "");

}  // namespace klp::test
