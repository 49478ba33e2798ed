// RawBuffer: zero-filled bytes that native code fills, read and written by
// offset with typed methods. Every access is checked against the block it
// names: an access that would leave the block reads nil or writes nothing,
// so a wrong offset in a script can never touch memory outside its buffer.
#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "ScriptArgs.h"
#include "ScriptBlocks.h"
#include "TextConvert.h"

namespace klp {
namespace {

// Where an access lands and how many bytes of the block lie from there on.
struct Target {
  unsigned char* address = nullptr;
  size_t room = 0;
  explicit operator bool() const { return address != nullptr; }
};

// The methods take their arguments from the end of the list: a read is
// (buffer, offset), a write (buffer, offset, value). `valueCount` says how
// many values follow the offset. Any full userdata serves as the buffer.
Target Locate(lua_State* L, int valueCount, size_t width) {
  const int bufferIndex = lua_gettop(L) - valueCount - 1;
  if (bufferIndex < 1) return {};
  const Block block = BlockAt(L, bufferIndex);
  if (!block.data) return {};
  const int32_t offset = args::Integer(L, bufferIndex + 1);
  if (offset < 0 || static_cast<size_t>(offset) > block.size) return {};
  const size_t room = block.size - static_cast<size_t>(offset);
  if (width > room) return {};
  return {block.data + offset, room};
}

Target ReadTarget(lua_State* L, size_t width) { return Locate(L, 0, width); }
Target WriteTarget(lua_State* L, size_t width) { return Locate(L, 1, width); }

template <typename T>
int GetInteger(lua_State* L) {
  const Target target = ReadTarget(L, sizeof(T));
  if (!target) return results::Nil(L);
  T value;
  std::memcpy(&value, target.address, sizeof value);
  return results::Number(L, static_cast<double>(value));
}

template <typename T>
int SetInteger(lua_State* L) {
  const Target target = WriteTarget(L, sizeof(T));
  if (!target) return 0;
  const T value = std::is_signed_v<T> ? static_cast<T>(args::Integer(L, -1)) : static_cast<T>(args::Unsigned(L, -1));
  std::memcpy(target.address, &value, sizeof value);
  return 0;
}

// The address itself, not what is stored there; it may point just past the
// block's last byte, never further.
int GetPointer(lua_State* L) {
  const Target target = ReadTarget(L, 0);
  if (!target) return results::Nil(L);
  lua_pushlightuserdata(L, target.address);
  return 1;
}

// Zero-terminated texts must end inside the block; one that runs to the
// block's end without a terminator reads nil.
int GetAString(lua_State* L) {
  const Target target = ReadTarget(L, 1);
  if (!target) return results::Nil(L);
  const std::string_view bytes(reinterpret_cast<const char*>(target.address), target.room);
  const size_t end = bytes.find('\0');
  if (end == std::string_view::npos) return results::Nil(L);
  return results::Text(L, AnsiToWide(bytes.substr(0, end)));
}

int GetWString(lua_State* L) {
  const Target target = ReadTarget(L, sizeof(wchar_t));
  if (!target) return results::Nil(L);
  const std::wstring units = WideBlockText({target.address, target.room});
  if (units.size() == target.room / sizeof(wchar_t)) return results::Nil(L);  // no terminator
  return results::Text(L, units);
}

int GetBoolean(lua_State* L) {
  const Target target = ReadTarget(L, sizeof(uint32_t));
  if (!target) return results::Nil(L);
  uint32_t value;
  std::memcpy(&value, target.address, sizeof value);
  return results::Boolean(L, value != 0);
}

// A light userdata's pointer or a full userdata's block address; 0 for any
// other value. Pointer-sized, so the x86_64 test build stores whole pointers.
int SetPointer(lua_State* L) {
  const Target target = WriteTarget(L, sizeof(void*));
  if (!target) return 0;
  void* const value = lua_touserdata(L, -1);
  std::memcpy(target.address, &value, sizeof value);
  return 0;
}

// Copies the value's whole block (text, terminator and any bytes after it).
// Serves both OffsetSetAsAString and OffsetSetAsWString.
int SetBlock(lua_State* L) {
  const Block value = BlockAt(L, -1);
  if (!value.data) return 0;
  const Target target = WriteTarget(L, value.size);
  if (!target) return 0;
  std::memmove(target.address, value.data, value.size);
  return 0;
}

int SetBoolean(lua_State* L) {
  const Target target = WriteTarget(L, sizeof(uint32_t));
  if (!target) return 0;
  const uint32_t value = lua_toboolean(L, -1) ? 1 : 0;
  std::memcpy(target.address, &value, sizeof value);
  return 0;
}

int New(lua_State* L) {
  const uint32_t size = args::Unsigned(L, 1);
  if (size == 0) return results::Nil(L);
  PushBlock(L, size, kRawBufferMetaTable);
  return 1;
}

const luaL_Reg kMethods[] = {
    {"OffsetGetAsInt32", GetInteger<int32_t>},
    {"OffsetGetAsUInt32", GetInteger<uint32_t>},
    {"OffsetGetAsInt16", GetInteger<int16_t>},
    {"OffsetGetAsUInt16", GetInteger<uint16_t>},
    {"OffsetGetAsInt8", GetInteger<int8_t>},
    {"OffsetGetAsUInt8", GetInteger<uint8_t>},
    {"OffsetGetAsWString", GetWString},
    {"OffsetGetAsAString", GetAString},
    {"OffsetGetAsBoolean", GetBoolean},
    {"OffsetGetAsPointer", GetPointer},
    {"OffsetSetAsInt32", SetInteger<int32_t>},
    {"OffsetSetAsUInt32", SetInteger<uint32_t>},
    {"OffsetSetAsInt16", SetInteger<int16_t>},
    {"OffsetSetAsUInt16", SetInteger<uint16_t>},
    {"OffsetSetAsInt8", SetInteger<int8_t>},
    {"OffsetSetAsUInt8", SetInteger<uint8_t>},
    {"OffsetSetAsWString", SetBlock},
    {"OffsetSetAsAString", SetBlock},
    {"OffsetSetAsBoolean", SetBoolean},
    {"OffsetSetAsPointer", SetPointer},
    {nullptr, nullptr},
};

}  // namespace

int OpenRawBuffer(lua_State* L) {
  luaL_newmetatable(L, kRawBufferMetaTable);
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  luaL_setfuncs(L, kMethods, 0);
  lua_pop(L, 1);
  static const luaL_Reg kModule[] = {{"New", New}, {nullptr, nullptr}};
  luaL_newlib(L, kModule);
  return 1;
}

}  // namespace klp
