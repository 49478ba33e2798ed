// The one way a script function reads its arguments and gives its results.
// Nothing here raises a script error: a missing or wrong argument reads as an
// empty text, false or 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ScriptFunctionRef.h"

struct lua_State;

namespace klp::args {

// A string or number in its Lua text form, UTF-8 to UTF-16; anything else is empty.
std::wstring Text(lua_State* L, int index);
// The texts of a table's array part (1, 2, ... up to the first nil), each as
// Text reads it; anything but a table gives none.
std::vector<std::wstring> TextList(lua_State* L, int index);
// A text with environment variables expanded, whole at any length; nothing
// when the system cannot expand it (over 32767 characters).
std::optional<std::wstring> TryExpandPath(const std::wstring& text);
// The same, empty (and traced) when it cannot be expanded.
std::wstring Path(lua_State* L, int index);
std::wstring ExpandPath(const std::wstring& text);
// Lua truth: only nil, false and an absent argument are false.
bool Flag(lua_State* L, int index);
// A number (or numeric text) rounded to a signed 32-bit integer, else 0.
int32_t Integer(lua_State* L, int index);
// A number (or numeric text) taken modulo 2^32, else 0.
uint32_t Unsigned(lua_State* L, int index);
// True when the argument is a number or a text that reads as one.
bool IsNumber(lua_State* L, int index);
// True when the argument is present and not nil.
bool IsGiven(lua_State* L, int index);
// True when the argument is a boolean (not merely something Lua counts as true).
bool IsBoolean(lua_State* L, int index);
// How many arguments the script passed, trailing nils included.
int Count(lua_State* L);
// The index of the n-th argument from the end (1, the default, is the last):
// functions whose scripts put optional arguments in front read what matters
// from the back. A position before the first argument reads as an absent one.
int FromEnd(lua_State* L, int n = 1);
// A function argument held for the native call (none if it is no function).
// The value is removed from the stack, as luaL_ref does.
ScriptFunctionRef Function(lua_State* L, int index);

}  // namespace klp::args

namespace klp::results {

int Boolean(lua_State* L, bool value);
int Number(lua_State* L, double value);
int Text(lua_State* L, const std::wstring& value);  // cut at the first NUL
int Nil(lua_State* L);
inline int Nothing(lua_State*) { return 0; }

}  // namespace klp::results
