/*
 * Keeps a script function reachable from native code by storing it in the Lua registry under an
 * integer key, then calls it by pushing the stored value and its arguments and running them
 * through the engine's protected call. Ownership of the key moves with the object and ends in
 * Release, which the destructor and move assignment both use. The calls need a reference that
 * tests true, and the Lua state must outlive the object.
 */
#include "ScriptFunctionRef.h"

#include <lauxlib.h>
#include <lua.h>

#include <utility>

#include "DebugOutput.h"
#include "KLPScriptEngine.h"
#include "ScriptNumbers.h"
#include "TextConvert.h"

namespace klp {
namespace {

void PushUtf8(lua_State* L, const std::wstring& text) {
  const std::string utf8 = WideToUtf8(text);
  lua_pushlstring(L, utf8.data(), utf8.size());
}

void ReportCallFailure(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  DebugLine(L"%s\r\n", Utf8ToWide(message ? message : "").c_str());
  lua_pop(L, 1);
}

}  // namespace

ScriptFunctionRef ScriptFunctionRef::PopFromStack(lua_State* L) {
  ScriptFunctionRef ref;
  ref.state_ = L;
  ref.reference_ = luaL_ref(L, LUA_REGISTRYINDEX);
  return ref;
}

ScriptFunctionRef::ScriptFunctionRef(ScriptFunctionRef&& other) noexcept
    : reference_(std::exchange(other.reference_, LUA_NOREF)), state_(other.state_) {}

ScriptFunctionRef& ScriptFunctionRef::operator=(ScriptFunctionRef&& other) noexcept {
  if (this != &other) {
    Release();
    reference_ = std::exchange(other.reference_, LUA_NOREF);
    state_ = other.state_;
  }
  return *this;
}

ScriptFunctionRef::~ScriptFunctionRef() { Release(); }

// luaL_ref gives LUA_REFNIL for a nil value, so a popped nil tests false just as an empty or
// moved-from object does.
ScriptFunctionRef::operator bool() const { return state_ && reference_ != LUA_NOREF && reference_ != LUA_REFNIL; }

void ScriptFunctionRef::Release() {
  if (state_ && reference_ != LUA_NOREF) luaL_unref(state_, LUA_REGISTRYINDEX, reference_);
  reference_ = LUA_NOREF;
}

int32_t ScriptFunctionRef::Call(const std::wstring& text, uint32_t number) const {
  lua_State* L = state_;
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, reference_);
  PushUtf8(L, text);
  lua_pushunsigned(L, number);
  if (KLPScriptEngine::ProtectedCall(L, 2, 1) != LUA_OK) {
    ReportCallFailure(L);
    return 2;
  }
  int isNumber = 0;
  const lua_Number result = lua_tonumberx(L, -1, &isNumber);
  lua_settop(L, top);
  // Ties round to even, so 2.5 gives 2 and 3.5 gives 4; a result that does not convert to a number
  // gives 0.
  return isNumber ? NumberToInt32(result) : 0;
}

void ScriptFunctionRef::Call(const std::wstring& text) const { CallWith(&text); }

void ScriptFunctionRef::Call() const { CallWith(nullptr); }

void ScriptFunctionRef::CallWith(const std::wstring* text) const {
  lua_State* L = state_;
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, reference_);
  if (text) PushUtf8(L, *text);
  if (KLPScriptEngine::ProtectedCall(L, text ? 1 : 0, 1) != LUA_OK) {
    ReportCallFailure(L);
    return;
  }
  lua_settop(L, top);
}

}  // namespace klp
