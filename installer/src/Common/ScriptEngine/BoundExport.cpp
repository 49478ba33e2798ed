#include "BoundExport.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "NativeCall.h"
#include "ScriptArgs.h"
#include "ScriptNumbers.h"
#include "TextConvert.h"

namespace klp {
namespace {

constexpr int kResultTypeUpvalue = 1;
constexpr int kCallerCleansUpvalue = 2;
constexpr int kAddressUpvalue = 3;

// One argument as the machine word the export receives. False for values
// that have no address or number to pass (tables, functions, threads).
bool ArgumentWord(lua_State* L, int index, uintptr_t* word) {
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      *word = 0;
      return true;
    case LUA_TBOOLEAN:
      *word = lua_toboolean(L, index) ? 1 : 0;
      return true;
    case LUA_TNUMBER:
      // Sign-extended, so -1 reaches a 64-bit handle parameter as -1 too.
      *word = static_cast<uintptr_t>(static_cast<intptr_t>(NumberToInt32(lua_tonumber(L, index))));
      return true;
    case LUA_TSTRING:
      // The string's own bytes inside the state; the argument keeps them
      // alive until the call returns.
      *word = reinterpret_cast<uintptr_t>(lua_tostring(L, index));
      return true;
    case LUA_TLIGHTUSERDATA:
    case LUA_TUSERDATA:
      *word = reinterpret_cast<uintptr_t>(lua_touserdata(L, index));
      return true;
    default:
      return false;
  }
}

// Integer results live in the low 32 bits of the return register (an x64
// export returning BOOL or DWORD leaves the upper half undefined); addresses
// use all of it.
void PushResult(lua_State* L, uintptr_t value) {
  const int typeIndex = lua_upvalueindex(kResultTypeUpvalue);
  std::string_view type;
  if (lua_type(L, typeIndex) == LUA_TSTRING) {
    size_t length = 0;
    const char* name = lua_tolstring(L, typeIndex, &length);
    type = std::string_view(name, length);
  }
  const uint32_t low = static_cast<uint32_t>(value);
  if (type == "int") {
    lua_pushnumber(L, static_cast<int32_t>(low));
  } else if (type == "uint") {
    lua_pushnumber(L, low);
  } else if (type == "bool") {
    lua_pushboolean(L, low != 0);
  } else if (type == "astr") {
    const auto* text = reinterpret_cast<const char*>(value);
    results::Text(L, text ? AnsiToWide(text) : std::wstring());
  } else if (type == "wstr") {
    const auto* text = reinterpret_cast<const wchar_t*>(value);
    results::Text(L, text ? std::wstring(text) : std::wstring());
  } else if (type == "ptr") {
    lua_pushlightuserdata(L, reinterpret_cast<void*>(value));
  } else {
    lua_pushnil(L);
  }
}

// The bound function: every script argument becomes one word, a1 the first.
// Results: the export's value converted by the result type, and the error
// code the export left.
int CallBoundExport(lua_State* L) {
  void* const address = lua_touserdata(L, lua_upvalueindex(kAddressUpvalue));
  if (!address) return results::Number(L, 0);
  const bool callerCleans = lua_toboolean(L, lua_upvalueindex(kCallerCleansUpvalue)) != 0;
  const int count = lua_gettop(L);
  if (count > kMaxCallWords) {
    return luaL_error(L, "too many arguments for a native call (%d, at most %d)", count, kMaxCallWords);
  }
  uintptr_t words[kMaxCallWords];
  for (int index = count; index >= 1; --index) {
    if (!ArgumentWord(L, index, &words[index - 1])) return luaL_error(L, "unknow argument type");
  }
  const NativeCallResult result = CallExport(address, words, static_cast<size_t>(count), callerCleans);
  PushResult(L, result.value);
  lua_pushnumber(L, result.lastError);
  return 2;
}

}  // namespace

void PushBoundExport(lua_State* L, void* address, int resultTypeIndex, int callerCleansIndex) {
  if (resultTypeIndex) {
    lua_pushvalue(L, resultTypeIndex);
  } else {
    lua_pushnil(L);
  }
  if (callerCleansIndex) {
    lua_pushvalue(L, callerCleansIndex);
  } else {
    lua_pushnil(L);
  }
  lua_pushlightuserdata(L, address);
  lua_pushcclosure(L, CallBoundExport, 3);
}

}  // namespace klp
