// AString and WString as scripts use them: sizes of new blocks, positions,
// conversions between the two and plain strings, joining and comparing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ScriptRun.h"

namespace klp {
namespace {

using test::Eval;
using test::ExpectAll;

TEST(ScriptStringsTest, NewSizesTheBlockFromSizeAndInitialText) {
  ExpectAll({
      {"return AString.New(0)", "nil"},
      {"return WString.New(-5)", "nil"},
      {"return AString.New()", "nil"},
      {"local s = AString.New(0, '') return blockhex(s), #s", "00|0"},
      {"local s = AString.New(260) return blocksize(s), #s, blockhex(s) == string.rep('00', 260)", "260|0|true"},
      {"local s = AString.New(2, 'abc') return blocksize(s), #s, tostring(s)", "4|3|abc"},
      {"local s = AString.New(8, 'ab') return blocksize(s), #s, tostring(s)", "8|2|ab"},
      // A second argument counts even when it is nil: the block holds a terminator.
      {"return blocksize(AString.New(nil, nil))", "1"},
      {"local w = WString.New(nil, '青禾') return blocksize(w), #w, tostring(w)", "6|2|青禾"},
      {"return blockhex(WString.New(nil, 'A'))", "41000000"},
      {"local w = WString.New(3) return blocksize(w), #w", "6|0"},
      {"return tostring(AString.New(nil, 12.5)), tostring(WString.New(nil, AString.New(nil, 'abc')))", "12.5|abc"},
      {"return tostring(AString.New(nil, WString.New(nil, 'wide'))), blocksize(AString.New(nil, {}))", "wide|1"},
      // A plain string's text ends at its first zero, like the native text it becomes.
      {"return blocksize(AString.New(nil, 'ab\\0cd'))", "3"},
  });
}

TEST(ScriptStringsTest, AStringHoldsTheThreadCodePage) {
  char expected[8] = {};
  WideCharToMultiByte(CP_THREAD_ACP, 0, L"\u00e9", -1, expected, sizeof expected, nullptr, nullptr);
  std::string hex;
  for (const char* p = expected; *p; ++p) {
    char pair[3];
    snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(*p));
    hex += pair;
  }
  EXPECT_EQ(Eval("return blockhex(AString.New(nil, 'é'))"), hex + "00");
  EXPECT_EQ(Eval("return tostring(AString.New(nil, 'é'))"), "é");
}

TEST(ScriptStringsTest, IndexReadsOnePositionAndNewIndexReplacesInsideTheText) {
  ExpectAll({
      {"local s = AString.New(nil, 'abc') return s[0], s[2], s[-1], s.x", "a|c|nil|a"},
      // The terminator is a position of the block; past the block there is nothing.
      {"local s = AString.New(nil, 'abc') return s[3] == '\\0', s[4]", "true|nil"},
      {"local s = AString.New(nil, 'abc') s[1] = 'Z' local a = tostring(s) s[0] = 'Q' return a, tostring(s)",
       "aZc|QZc"},
      {"local s = AString.New(nil, 'abc') s[3] = 'Y' s[1] = '' s[-1] = 'Y' return tostring(s), blockhex(s)",
       "abc|61626300"},
      {"local s = AString.New(nil, 'abc') s[0] = 7 s[1] = 'XY' return tostring(s)", "7Xc"},
      {"local w = WString.New(nil, '青禾') return w[1], w[2] == '\\0', w[3]", "禾|true|nil"},
      {"local w = WString.New(nil, '青禾') w[0] = '禾' w[2] = 'x' return tostring(w), #w", "禾禾|2"},
  });
}

TEST(ScriptStringsTest, ConcatMakesABlockOfTheOperandThatSuppliedIt) {
  ExpectAll({
      {"local r = 'x' .. WString.New(nil, 'y') return kind(r), tostring(r), blocksize(r)", "WString|xy|6"},
      {"local r = AString.New(nil, 'a') .. WString.New(nil, 'w') return kind(r), tostring(r), blocksize(r)",
       "AString|aw|3"},
      {"local r = WString.New(nil, 'w') .. AString.New(nil, 'a') return kind(r), tostring(r)", "WString|wa"},
      {"local r = 1 .. AString.New(8, 'b') return kind(r), tostring(r), blocksize(r)", "AString|1b|3"},
      // Values without text join as nothing.
      {"local r = AString.New(nil, 'a') .. RawBuffer.New(4) return tostring(r), blocksize(r)", "a|2"},
      {"local r = AString.New(nil, 'a') .. {} return tostring(r), blocksize(r)", "a|2"},
  });
}

TEST(ScriptStringsTest, EqualityNeedsTwoValuesOfOneType) {
  ExpectAll({
      {"return AString.New(nil, 'ab') == AString.New(5, 'ab')", "true"},
      {"return AString.New(nil, 'ab') == AString.New(nil, 'ac')", "false"},
      {"return WString.New(nil, '青') == WString.New(4, '青')", "true"},
      {"return AString.New(nil, 'ab') == WString.New(nil, 'ab')", "false"},
      {"return AString.New(nil, 'ab') == 'ab'", "false"},
  });
}

TEST(ScriptStringsTest, OperationsCalledOnOtherValuesGiveNeutralResults) {
  // The metatables are reachable from scripts; their operations must not
  // treat another value's block (or no block) as their own.
  ExpectAll({
      {"local mt = getmetatable(AString.New(1)) return mt.__index(RawBuffer.New(1), 0), mt.__len({}), "
       "mt.__tostring(5)",
       "nil|0|"},
      {"local b = RawBuffer.New(4) getmetatable(WString.New(1)).__newindex(b, 0, 'x') return blockhex(b)",
       "00000000"},
  });
}

}  // namespace
}  // namespace klp
