// The one Lua 5.2 state of the process: creation with every script-side
// object, loading compiled chunks from the program's resources, install events
// by name, typed access to script globals, and the script error handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct lua_State;

namespace klp {

class KLPScriptEngine {
 public:
  static KLPScriptEngine& Instance();

  KLPScriptEngine(const KLPScriptEngine&) = delete;
  KLPScriptEngine& operator=(const KLPScriptEngine&) = delete;

  lua_State* State() const { return state_; }

  bool DoResLua(const wchar_t* type, const wchar_t* name);
  bool DoBuffer(const void* data, size_t size, const char* chunkName);
  void CallFunction(const char* name);

  bool GetGlobalBool(const char* name);
  int32_t GetGlobalInt(const char* name);
  std::wstring GetGlobalString(const char* name);
  void SetGlobalBool(const char* name, bool value);
  void SetGlobalInt(const char* name, int32_t value);
  void SetGlobalString(const char* name, const std::wstring& value);

  // Every script call of the host goes through here: the error handler sits
  // below the function, so a runtime error ends in OnScriptError.
  static int ProtectedCall(lua_State* L, int nargs, int nresults);
  // The message handler: shows the error with a call-stack listing and ends
  // the process with exit code 0. Never returns.
  static int OnScriptError(lua_State* L);
  static void FormatCallStack(lua_State* L, int level, std::string& text);

  static bool IsDestroyed() { return destroyed_; }

 private:
  KLPScriptEngine();
  ~KLPScriptEngine();

  lua_State* state_ = nullptr;
  static bool destroyed_;
};

}  // namespace klp
