// What the script-side block types share: their registry metatable names,
// access to a block's bytes, and the conversion of any script value to the
// native text that an AString or WString holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct lua_State;

namespace klp {

inline constexpr char kAStringMetaTable[] = "AStringMetaTable";
inline constexpr char kWStringMetaTable[] = "WStringMetaTable";
inline constexpr char kRawBufferMetaTable[] = "RawBufferMetaTable";

// The bytes of a full userdata; empty (null data) for every other value.
struct Block {
  unsigned char* data = nullptr;
  size_t size = 0;
};
Block BlockAt(lua_State* L, int index);

// True when the value is a full userdata whose metatable is the registry's
// entry `metaTable` (compared by identity).
bool HasMetaTable(lua_State* L, int index, const char* metaTable);

// A block's text up to its first zero. A block without a zero ends the text
// at the block's end: native code may have filled it completely.
std::string_view AnsiBlockText(const Block& block);
std::wstring WideBlockText(const Block& block);

// A string or number as native text, up to its first zero (UTF-8 decoded);
// every other value gives the empty text.
std::wstring ScriptText(lua_State* L, int index);

// Any script value as the text an AString (thread ANSI code page) or a
// WString (UTF-16) would hold: strings and numbers from their UTF-8 text,
// the two string types from their blocks, everything else empty.
std::string ToAnsiText(lua_State* L, int index);
std::wstring ToWideText(lua_State* L, int index);

// Pushes a new zero-filled block of `size` bytes carrying the registry
// metatable `metaTable`.
unsigned char* PushBlock(lua_State* L, size_t size, const char* metaTable);

// Module openers for luaL_requiref.
int OpenAString(lua_State* L);
int OpenWString(lua_State* L);
int OpenRawBuffer(lua_State* L);

}  // namespace klp
