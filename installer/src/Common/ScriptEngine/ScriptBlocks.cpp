/*
 * Gives native code access to the bytes of Lua full userdata and reads script values as text. The
 * metatable tells how a block's bytes are decoded, ANSI or wide; values with neither text
 * metatable go through ScriptText, which accepts strings and numbers. A Block is only a view: Lua
 * owns the memory, so the value must stay reachable while the view is used.
 */
#include "ScriptBlocks.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstring>

#include "TextConvert.h"

namespace klp {

Block BlockAt(lua_State* L, int index) {
  // Light userdata has a type of its own and is refused here, as it carries no size.
  if (lua_type(L, index) != LUA_TUSERDATA) return {};
  return {static_cast<unsigned char*>(lua_touserdata(L, index)), lua_rawlen(L, index)};
}

bool HasMetaTable(lua_State* L, int index, const char* metaTable) {
  // lua_getmetatable pushes nothing when there is no metatable, so this early return leaves the
  // stack balanced.
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
  luaL_getmetatable(L, metaTable);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

std::string_view AnsiBlockText(const Block& block) {
  const std::string_view bytes(reinterpret_cast<const char*>(block.data), block.size);
  return bytes.substr(0, bytes.find('\0'));
}

std::wstring WideBlockText(const Block& block) {
  // Copied out rather than viewed in place: callers may pass any userdata,
  // and a copy has no alignment or aliasing questions.
  std::wstring units(block.size / sizeof(wchar_t), L'\0');
  // Bytes that do not fill a whole unit are dropped: 7 bytes give 3 two-byte units.
  if (!units.empty()) std::memcpy(units.data(), block.data, units.size() * sizeof(wchar_t));
  const size_t end = units.find(L'\0');
  if (end != std::wstring::npos) units.resize(end);
  return units;
}

std::wstring ScriptText(lua_State* L, int index) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return {};
  lua_pushvalue(L, index);  // convert a copy: a number argument stays a number
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  std::string_view utf8(text, length);
  // Cuts at the first NUL, whereas args::Text keeps embedded ones.
  utf8 = utf8.substr(0, utf8.find('\0'));
  std::wstring wide = Utf8ToWide(utf8);
  lua_pop(L, 1);
  return wide;
}

std::string ToAnsiText(lua_State* L, int index) {
  if (HasMetaTable(L, index, kAStringMetaTable)) return std::string(AnsiBlockText(BlockAt(L, index)));
  if (HasMetaTable(L, index, kWStringMetaTable)) return WideToAnsi(WideBlockText(BlockAt(L, index)));
  return WideToAnsi(ScriptText(L, index));
}

std::wstring ToWideText(lua_State* L, int index) {
  if (HasMetaTable(L, index, kAStringMetaTable)) return AnsiToWide(AnsiBlockText(BlockAt(L, index)));
  if (HasMetaTable(L, index, kWStringMetaTable)) return WideBlockText(BlockAt(L, index));
  return ScriptText(L, index);
}

// Leaves the new userdata on the stack for the caller. The metatable must already be registered
// under this name, otherwise the block gets none.
unsigned char* PushBlock(lua_State* L, size_t size, const char* metaTable) {
  auto* data = static_cast<unsigned char*>(lua_newuserdata(L, size));
  std::memset(data, 0, size);
  luaL_setmetatable(L, metaTable);
  return data;
}

}  // namespace klp
