/*
 * Runs compiled Lua chunks in one shared state and moves values between C++ and the script's
 * globals. Both loaders, for resources and for files, end in DoBuffer, and it and CallFunction run
 * script code through ProtectedCall. That call puts OnScriptError beneath the function, so an
 * ordinary script error shows a message and ends the process instead of returning to the caller.
 * The global accessors leave the Lua stack as they found it and do nothing, or give a zero or
 * empty value, when there is no state.
 */
#include "KLPScriptEngine.h"

#include <windows.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "DebugOutput.h"
#include "ModuleResource.h"
#include "ScriptFileOpen.h"
#include "ScriptFunctionTable.h"
#include "ScriptNumbers.h"
#include "ScriptTypes.h"
#include "NativeBridge.h"
#include "PathText.h"
#include "SmallFile.h"
#include "TextConvert.h"
#include "UnattendedRun.h"
#include "WinHandles.h"

namespace klp {

namespace {

// Calls into the state that are still running. A script may end the process
// from inside a call (os.exit); the state must then not be closed under it.
std::atomic<int> g_activeCalls{0};

// Counts one running call for the length of a scope. os.exit leaves without unwinding that scope,
// so the count stays above zero and the engine's destructor skips lua_close.
struct ActiveCall {
  ActiveCall() { ++g_activeCalls; }
  ~ActiveCall() { --g_activeCalls; }
};

constexpr uint64_t kMaxScriptBytes = 64 * 1024 * 1024;

// Script files are compiled chunks of ours: this build's header (Lua 5.2,
// little-endian, 4-byte int and instruction, this build's size_t, 8-byte
// numbers). Source text is refused: the loader would take a text anyone
// wrote as readily as our chunk.
bool IsOurChunk(const std::string& bytes) {
  // The sizeof(size_t) entry makes a 64-bit build, where it is 8, refuse a chunk compiled for a
  // 32-bit one, where it is 4. The length is tested first, so an empty or short file simply gives
  // false.
  const unsigned char header[] = {0x1B, 'L', 'u', 'a', 0x52, 0x00, 0x01, 4, sizeof(size_t), 4, 8, 0x00,
                                  0x19, 0x93, '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= sizeof header &&
         bytes.compare(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header) == 0;
}

}  // namespace

KLPScriptEngine& KLPScriptEngine::Instance() {
  // Built on the first call; if the constructor throws, the next call tries again.
  static KLPScriptEngine engine;
  return engine;
}

KLPScriptEngine::KLPScriptEngine() {
  state_ = luaL_newstate();
  if (!state_) throw std::runtime_error("E_FAIL: no script state");
  luaL_openlibs(state_);
  OpenFilesByWidePaths(state_);
  OpenScriptTypes(state_);
  OpenNativeBridge(state_);
  RegisterScriptFunctions(state_);
}

KLPScriptEngine::~KLPScriptEngine() {
  if (state_ && g_activeCalls.load() == 0) lua_close(state_);
  state_ = nullptr;
}

bool KLPScriptEngine::DoResLua(const wchar_t* type, const wchar_t* name) {
  ModuleResource script;
  if (!script.Load(type, ResourceName::Text(name))) {
    if (script.failure() == ModuleResource::Failure::kNotLocked) {
      KLP_REPORT_FAILURE(L"LockResource failed.");
    } else {
      DebugLine(L"LoadResource failed. Type : %s ID : %s\r\n", type, name);
      KLP_REPORT_PLAIN();
    }
    return false;
  }
  // Lua would load an empty buffer as a chunk that does nothing and report success, so an empty
  // resource is turned into a failure here.
  if (script.size() == 0) {
    DebugLine(L"ResSize == 0\r\n");
    return false;
  }
  const std::string chunkName = WideToUtf8(name);  // script texts are UTF-8
  return DoBuffer(script.data(), script.size(), chunkName.c_str());
}

bool KLPScriptEngine::DoScriptFile(const std::wstring& path) {
  std::string bytes;
  if (!ReadSmallFile(path, kMaxScriptBytes, bytes)) {
    KLP_REPORT_FAILURE(L"ReadFile failed.");
    return false;
  }
  if (!IsOurChunk(bytes)) {
    DebugLine(L"%s: not a compiled chunk of this build\r\n", path.c_str());
    return false;
  }
  // Only the file name goes into the chunk name, so error listings show it without the folder.
  const std::string chunkName = WideToUtf8(FileName(path));
  return DoBuffer(bytes.data(), bytes.size(), chunkName.c_str());
}

bool KLPScriptEngine::DoBuffer(const void* data, size_t size, const char* chunkName) {
  lua_State* L = state_;
  if (!L) return false;
  // A null mode accepts source text as well as compiled chunks, so the refusal of text files rests
  // on IsOurChunk having run before. On failure the loader leaves one message on the stack, which
  // is popped below.
  if (luaL_loadbufferx(L, static_cast<const char*>(data), size, chunkName, nullptr) != LUA_OK) {
    const char* message = lua_tostring(L, -1);
    DebugLine(L"%s\r\n", Utf8ToWide(message ? message : "").c_str());
    lua_pop(L, 1);
    DebugLine(L"luaL_loadbuffer failed!\r\n");
    return false;
  }
  // OnScriptError does not return, so a false result from here means an error for which Lua calls
  // no message handler, such as running out of memory.
  return ProtectedCall(L, 0, 0) == LUA_OK;
}

// An event the script does not define is passed over silently. Only a real function is called; a
// table with a __call metamethod is not.
void KLPScriptEngine::CallFunction(const char* name) {
  lua_State* L = state_;
  if (!L) return;
  lua_getglobal(L, name);
  if (lua_isfunction(L, -1)) {
    ProtectedCall(L, 0, 0);
  } else {
    lua_pop(L, 1);
  }
}

bool KLPScriptEngine::GetGlobalBool(const char* name) {
  lua_State* L = state_;
  if (!L) return false;
  lua_getglobal(L, name);
  // Lua's own truth rule applies: nil and false give false, while the number 0 and an empty string
  // give true. A global that was never set therefore reads as false.
  const bool value = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return value;
}

int32_t KLPScriptEngine::GetGlobalInt(const char* name) {
  lua_State* L = state_;
  if (!L) return 0;
  lua_getglobal(L, name);
  int isNumber = 0;
  // A string that reads as a number is converted too, so "12" gives 12. A missing global gives 0,
  // which the caller cannot tell from a stored 0.
  const lua_Number number = lua_tonumberx(L, -1, &isNumber);
  lua_pop(L, 1);
  return isNumber ? NumberToInt32(number) : 0;
}

std::wstring KLPScriptEngine::GetGlobalString(const char* name) {
  lua_State* L = state_;
  if (!L) return {};
  lua_getglobal(L, name);
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);  // converts only the pushed copy
  // The text belongs to Lua and is only sure to stay valid while its value is on the stack, so it
  // is converted before the pop. A boolean, table or nil gives an empty string.
  std::wstring value = text ? Utf8ToWide(std::string_view(text, length)) : std::wstring();
  lua_pop(L, 1);
  return value;
}

void KLPScriptEngine::SetGlobalBool(const char* name, bool value) {
  if (!state_) return;
  lua_pushboolean(state_, value ? 1 : 0);
  lua_setglobal(state_, name);
}

void KLPScriptEngine::SetGlobalInt(const char* name, int32_t value) {
  if (!state_) return;
  lua_pushnumber(state_, static_cast<lua_Number>(value));
  lua_setglobal(state_, name);
}

void KLPScriptEngine::SetGlobalString(const char* name, const std::wstring& value) {
  if (!state_) return;
  const std::string utf8 = WideToUtf8(value);
  lua_pushlstring(state_, utf8.data(), utf8.size());
  lua_setglobal(state_, name);
}

// Expects the function and then its nargs arguments on top of the stack. With a function and two
// arguments at indexes 1 to 3, base is 3 - 2 = 1; the handler is inserted there and the function
// moves up to 2. Removing base afterwards takes out the handler and leaves the results in its
// place.
int KLPScriptEngine::ProtectedCall(lua_State* L, int nargs, int nresults) {
  ActiveCall active;
  const int base = lua_gettop(L) - nargs;
  lua_pushcfunction(L, &KLPScriptEngine::OnScriptError);
  lua_insert(L, base);
  const int status = lua_pcallk(L, nargs, nresults, base, 0, nullptr);
  lua_remove(L, base);
  return status;
}

// Lua calls this before it unwinds the stack, which is why the failing calls can still be listed.
// An error value that is neither a string nor a number has no text and is shown as "(null)".
int KLPScriptEngine::OnScriptError(lua_State* L) {
  std::string text;
  const char* message = lua_tostring(L, -1);
  text += message ? message : "(null)";
  text += "\n";
  FormatCallStack(L, 0, text);
  std::wstring box = Utf8ToWide(text);
  box += L"请向我们反馈以上错误信息，以便我们改善产品质量！";
  AskOrAnswer(nullptr, box, L":-( 杯具，脚本执行时发生错误", MB_ICONERROR, IDOK);
  ExitProcess(0);
}

// Appends one row for each active call from `level` outwards, until lua_getstack finds no more.
// The heading and the arrow belong to level 0, so a walk started at 1 has neither.
void KLPScriptEngine::FormatCallStack(lua_State* L, int level, std::string& text) {
  for (;; ++level) {
    lua_Debug record{};
    if (!lua_getstack(L, level, &record)) return;
    lua_getinfo(L, "nSlu", &record);
    const char* prefix = "--  | ";
    if (level == 0) {
      text += "      <call stack>\n";
      prefix = "-> | ";
    }
    char line[1024];
    // Lua finds no name for some functions, such as a main chunk called from C++, and those rows
    // say "unknown". Rows are cut to fit the buffer, at most 1023 bytes.
    if (record.name) {
      std::snprintf(line, sizeof line, "%s%s() : line %d [%s : line %d]\n", prefix, record.name,
                    record.currentline, record.source ? record.source : "", record.linedefined);
    } else {
      std::snprintf(line, sizeof line, "%sunknown : line %d [%s : line %d]\n", prefix,
                    record.currentline, record.source ? record.source : "", record.linedefined);
    }
    text += line;
  }
}

}  // namespace klp
