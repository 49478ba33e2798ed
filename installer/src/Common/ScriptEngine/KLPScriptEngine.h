// The one Lua 5.2 state of the process: creation with every script-side
// object, loading compiled chunks from the program's resources or from files,
// install events
// by name, typed access to script globals, and the script error handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct lua_State;

namespace klp {

// Told about each file that a folder walk could not delete: its full path and
// the system error code.
using DeleteErrorHandler = std::function<void(const std::wstring& path, uint32_t error)>;

class KLPScriptEngine {
 public:
  static KLPScriptEngine& Instance();

  KLPScriptEngine(const KLPScriptEngine&) = delete;
  KLPScriptEngine& operator=(const KLPScriptEngine&) = delete;

  lua_State* State() const { return state_; }

  bool DoResLua(const wchar_t* type, const wchar_t* name);
  // Loads a compiled chunk of this build from a file and runs it. False,
  // after a trace line, when the file cannot be read, is not such a chunk
  // (source text included) or does not load.
  bool DoScriptFile(const std::wstring& path);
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

  // Deletes a folder with everything in it (read-only files too); a path that
  // is no folder is taken as a file pattern and only matching files go.
  // Nothing is deleted through a link: one inside goes as a link, and a path
  // that passes through one is refused (EntryDelete.h). Failures are
  // ignored; the Ex form reports each file it could not delete and each
  // path it refused.
  static void DeleteDirectories(const std::wstring& path);
  static void DeleteDirectoriesEx(const std::wstring& path, const DeleteErrorHandler& onError);

 private:
  KLPScriptEngine();
  ~KLPScriptEngine();

  lua_State* state_ = nullptr;
};

}  // namespace klp
