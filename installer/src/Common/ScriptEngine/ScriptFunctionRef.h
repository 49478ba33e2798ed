// A script function held by native code in the Lua registry, for callbacks
// during one native call. Move-only; releases its reference when done.
#pragma once

#include <cstdint>
#include <string>

struct lua_State;

namespace klp {

class ScriptFunctionRef {
 public:
  ScriptFunctionRef() = default;
  // Takes the function at the top of the stack (and pops it).
  static ScriptFunctionRef PopFromStack(lua_State* L);
  ScriptFunctionRef(ScriptFunctionRef&& other) noexcept;
  ScriptFunctionRef& operator=(ScriptFunctionRef&& other) noexcept;
  ScriptFunctionRef(const ScriptFunctionRef&) = delete;
  ScriptFunctionRef& operator=(const ScriptFunctionRef&) = delete;
  ~ScriptFunctionRef();

  explicit operator bool() const;

  // Calls with a text and an unsigned number; the first result as an integer,
  // 2 when the call fails without reaching the error handler.
  int32_t Call(const std::wstring& text, uint32_t number) const;
  // Calls with a text; the results are dropped.
  void Call(const std::wstring& text) const;
  // Calls without arguments; the results are dropped.
  void Call() const;

  void Release();

 private:
  // With one text argument, or none; the results are dropped.
  void CallWith(const std::wstring* text) const;

  int reference_ = -2;  // LUA_NOREF
  lua_State* state_ = nullptr;
};

}  // namespace klp
