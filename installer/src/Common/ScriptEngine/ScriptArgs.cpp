/*
 * Converts between Lua stack values and the C++ types the script functions work with. The args
 * readers check or convert the value at a given index and fall back to an empty or zero result,
 * leaving the stack as they found it; Function is the exception, since it takes its argument off
 * the stack. The results helpers push one value and return 1, the result count that a Lua C
 * function hands back.
 */
#include "ScriptArgs.h"

#include <windows.h>

#include <lauxlib.h>
#include <lua.h>

#include <cwchar>
#include <optional>

#include "DebugOutput.h"
#include "ScriptNumbers.h"
#include "TextConvert.h"

namespace klp::args {

std::wstring Text(lua_State* L, int index) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return {};
  size_t length = 0;
  lua_pushvalue(L, index);  // convert a copy: a number argument stays a number
  const char* text = lua_tolstring(L, -1, &length);
  std::wstring value = Utf8ToWide(std::string_view(text, length));
  lua_pop(L, 1);
  return value;
}

std::vector<std::wstring> TextList(lua_State* L, int index) {
  std::vector<std::wstring> texts;
  if (!lua_istable(L, index)) return texts;
  // The index is made absolute because each lua_rawgeti pushes an element, which would shift a
  // negative index off the table.
  const int table = lua_absindex(L, index);
  for (int i = 1;; ++i) {
    lua_rawgeti(L, table, i);
    // The nil that ends the list is still on the stack here; the pop after the loop removes it.
    if (lua_isnil(L, -1)) break;
    texts.push_back(Text(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return texts;
}

std::optional<std::wstring> TryExpandPath(const std::wstring& text) {
  // Sized to the value: a path or a registry text keeps all of its length.
  std::wstring expanded(text.size() + 1, L'\0');
  for (;;) {
    const DWORD needed =
        ExpandEnvironmentStringsW(text.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
    if (needed == 0) return std::nullopt;  // longer than the system expands (32767 characters)
    if (needed <= expanded.size()) {
      // On success the count includes the terminator, hence the minus one. A 3-character text that
      // expands to 5 starts with a buffer of 4, is told 6, retries with 6 and is cut to 5.
      expanded.resize(needed - 1);
      return expanded;
    }
    expanded.resize(needed);
  }
}

std::wstring ExpandPath(const std::wstring& text) {
  if (auto expanded = TryExpandPath(text)) return *expanded;
  DebugLine(L"ExpandEnvironmentStringsW failed for a text of %u characters\r\n", static_cast<unsigned>(text.size()));
  return {};
}

std::wstring Path(lua_State* L, int index) { return ExpandPath(Text(L, index)); }

bool Flag(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

int32_t Integer(lua_State* L, int index) {
  int isNumber = 0;
  const lua_Number number = lua_tonumberx(L, index, &isNumber);
  return isNumber ? NumberToInt32(number) : 0;
}

uint32_t Unsigned(lua_State* L, int index) {
  int isNumber = 0;
  const lua_Number number = lua_tonumberx(L, index, &isNumber);
  return isNumber ? NumberToUInt32(number) : 0;
}

bool IsNumber(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }

bool IsGiven(lua_State* L, int index) { return !lua_isnoneornil(L, index); }

bool IsBoolean(lua_State* L, int index) { return lua_isboolean(L, index); }

int Count(lua_State* L) { return lua_gettop(L); }

// With three arguments, n = 1 gives 3 and n = 3 gives 1; n = 4 would give 0, so 4 is returned, a
// position past the top that reads as absent. The result depends on the current top, so call it
// before pushing anything.
int FromEnd(lua_State* L, int n) {
  const int index = lua_gettop(L) - n + 1;
  return index >= 1 ? index : lua_gettop(L) + 1;
}

ScriptFunctionRef Function(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TFUNCTION) return {};
  lua_pushvalue(L, index);
  // The pushed copy moves a negative index one further down. Arguments above the removed one drop
  // by one position.
  lua_remove(L, index < 0 ? index - 1 : index);
  return ScriptFunctionRef::PopFromStack(L);
}

}  // namespace klp::args

namespace klp::results {

int Boolean(lua_State* L, bool value) {
  lua_pushboolean(L, value ? 1 : 0);
  return 1;
}

int Number(lua_State* L, double value) {
  lua_pushnumber(L, value);
  return 1;
}

int Text(lua_State* L, const std::wstring& value) {
  const std::string utf8 = WideToUtf8(std::wstring_view(value.c_str()));
  lua_pushlstring(L, utf8.data(), utf8.size());
  return 1;
}

int Nil(lua_State* L) {
  lua_pushnil(L);
  return 1;
}

}  // namespace klp::results
