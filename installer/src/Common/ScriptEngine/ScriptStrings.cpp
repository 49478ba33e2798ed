// AString and WString: zero-terminated text blocks handed to ANSI and UTF-16
// exports by address. The two types behave alike; only the character type,
// the text conversion and the comparison differ, so one template serves both.
#include <windows.h>

#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "ScriptArgs.h"
#include "ScriptBlocks.h"
#include "TextConvert.h"

namespace klp {
namespace {

struct AnsiKind {
  using Char = char;
  static constexpr const char* kMetaTable = kAStringMetaTable;
  static std::string Convert(lua_State* L, int index) { return ToAnsiText(L, index); }
  static std::string FromScript(const std::wstring& text) { return WideToAnsi(text); }
  static std::string BlockText(const Block& block) { return std::string(AnsiBlockText(block)); }
  static std::string ToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text)); }
  // Scripts have always seen bytes 0x80..0xFF as U+FF80..U+FFFF (the byte
  // widened as a signed char); keep that rather than decode the code page.
  static wchar_t Widen(char c) { return static_cast<wchar_t>(static_cast<int16_t>(static_cast<int8_t>(c))); }
  static bool Equal(const std::string& a, const std::string& b) { return lstrcmpA(a.c_str(), b.c_str()) == 0; }
};

struct WideKind {
  using Char = wchar_t;
  static constexpr const char* kMetaTable = kWStringMetaTable;
  static std::wstring Convert(lua_State* L, int index) { return ToWideText(L, index); }
  static std::wstring FromScript(const std::wstring& text) { return text; }
  static std::wstring BlockText(const Block& block) { return WideBlockText(block); }
  static std::string ToUtf8(const std::wstring& text) { return WideToUtf8(text); }
  static wchar_t Widen(wchar_t c) { return c; }
  static bool Equal(const std::wstring& a, const std::wstring& b) { return lstrcmpW(a.c_str(), b.c_str()) == 0; }
};

template <class Kind>
using Text = std::basic_string<typename Kind::Char>;

int PushUtf8(lua_State* L, const std::string& text) {
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

// New(size [, initial]): a block of `size` characters, or of the initial
// text and its terminator when that is longer. A size alone that is not
// positive gives nil.
template <class Kind>
int New(lua_State* L) {
  using Char = typename Kind::Char;
  const int32_t size = args::Integer(L, 1);
  const bool hasInitial = lua_gettop(L) >= 2;
  if (!hasInitial && size <= 0) return results::Nil(L);
  const Text<Kind> text = hasInitial ? Kind::Convert(L, 2) : Text<Kind>();
  const size_t units = static_cast<int64_t>(text.size()) < size ? static_cast<size_t>(size) : text.size() + 1;
  unsigned char* block = PushBlock(L, units * sizeof(Char), Kind::kMetaTable);
  std::memcpy(block, text.data(), text.size() * sizeof(Char));  // the terminator is already zero
  return 1;
}

// s[i]: the character at position i as a one-character string. Every key
// reads as a position (a non-number as 0), so these values have no methods.
template <class Kind>
int Index(lua_State* L) {
  using Char = typename Kind::Char;
  if (!HasMetaTable(L, 1, Kind::kMetaTable)) return results::Nil(L);
  const Block block = BlockAt(L, 1);
  const int32_t position = args::Integer(L, 2);
  if (position < 0 || static_cast<size_t>(position) >= block.size / sizeof(Char)) return results::Nil(L);
  Char c;
  std::memcpy(&c, block.data + static_cast<size_t>(position) * sizeof(Char), sizeof c);
  const wchar_t unit = Kind::Widen(c);
  return PushUtf8(L, WideToUtf8(std::wstring_view(&unit, 1)));
}

// s[i] = v: replaces one character inside the current text with the first
// character of v; the text's length never changes.
template <class Kind>
int NewIndex(lua_State* L) {
  using Char = typename Kind::Char;
  if (!HasMetaTable(L, 1, Kind::kMetaTable)) return 0;
  const Block block = BlockAt(L, 1);
  const int32_t position = args::Integer(L, 2);
  const Text<Kind> value = Kind::FromScript(ScriptText(L, 3));
  if (position < 0 || value.empty() || static_cast<size_t>(position) >= Kind::BlockText(block).size()) return 0;
  std::memcpy(block.data + static_cast<size_t>(position) * sizeof(Char), value.data(), sizeof(Char));
  return 0;
}

template <class Kind>
int Length(lua_State* L) {
  const size_t length = HasMetaTable(L, 1, Kind::kMetaTable) ? Kind::BlockText(BlockAt(L, 1)).size() : 0;
  return results::Number(L, static_cast<double>(length));
}

template <class Kind>
int ToString(lua_State* L) {
  if (!HasMetaTable(L, 1, Kind::kMetaTable)) return PushUtf8(L, std::string());
  return PushUtf8(L, Kind::ToUtf8(Kind::BlockText(BlockAt(L, 1))));
}

// a .. b: Lua picks the left operand's __concat when it has one, so the
// result takes the type of whichever operand supplied the operation.
template <class Kind>
int Concat(lua_State* L) {
  using Char = typename Kind::Char;
  const Text<Kind> joined = Kind::Convert(L, 1) + Kind::Convert(L, 2);
  unsigned char* block = PushBlock(L, (joined.size() + 1) * sizeof(Char), Kind::kMetaTable);
  std::memcpy(block, joined.data(), joined.size() * sizeof(Char));
  return 1;
}

template <class Kind>
int Equal(lua_State* L) {
  const bool bothOfKind =
      luaL_testudata(L, 1, Kind::kMetaTable) != nullptr && luaL_testudata(L, 2, Kind::kMetaTable) != nullptr;
  return results::Boolean(
      L, bothOfKind && Kind::Equal(Kind::BlockText(BlockAt(L, 1)), Kind::BlockText(BlockAt(L, 2))));
}

template <class Kind>
int Open(lua_State* L) {
  static const luaL_Reg kOperations[] = {
      {"__index", Index<Kind>},   {"__newindex", NewIndex<Kind>}, {"__len", Length<Kind>},
      {"__tostring", ToString<Kind>}, {"__concat", Concat<Kind>}, {"__eq", Equal<Kind>},
      {nullptr, nullptr},
  };
  luaL_newmetatable(L, Kind::kMetaTable);
  luaL_setfuncs(L, kOperations, 0);
  lua_pop(L, 1);
  static const luaL_Reg kModule[] = {{"New", New<Kind>}, {nullptr, nullptr}};
  luaL_newlib(L, kModule);
  return 1;
}

}  // namespace

int OpenAString(lua_State* L) { return Open<AnsiKind>(L); }
int OpenWString(lua_State* L) { return Open<WideKind>(L); }

}  // namespace klp
