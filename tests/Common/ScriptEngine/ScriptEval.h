// Runs script code in the engine's one state for tests, with a plain
// lua_pcall: an error comes back as text instead of ending the process
// through the script error handler.
#pragma once

#include <initializer_list>
#include <string>

namespace klp::test {

// Runs `chunk` and gives its results as text joined by "|" (tostring of each,
// so AString and WString show their text), or "error: " and the message.
// These globals are there for the chunk:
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
