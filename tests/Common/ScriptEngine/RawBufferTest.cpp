// RawBuffer: typed reads and writes by offset, and the bounds every access
// is checked against.
#include <gtest/gtest.h>

#include <string>

#include "ScriptRun.h"

namespace klp {
namespace {

using test::Eval;
using test::ExpectAll;

// A size of 0 gives nil rather than an empty block, and so does text that is no number. A fraction
// is rounded, not cut: 3.5 makes 4 bytes. The hex form of a 3-byte block is six zeros.
TEST(RawBufferTest, NewGivesZeroedBlocksOfAnUnsignedSize) {
  ExpectAll({
      {"return RawBuffer.New(0)", "nil"},
      {"return RawBuffer.New('x')", "nil"},
      {"return kind(RawBuffer.New(3)), blockhex(RawBuffer.New(3))", "RawBuffer|000000"},
      {"return blocksize(RawBuffer.New(3.5))", "4"},
  });
}

// The last argument is script text that goes before each row, so every row starts with its own
// zeroed block. Values are little-endian: 0x01020304 is stored as 04 03 02 01, so the byte at 0 is
// 4 and the 16 bits at 2 are 0x0102, which is 258. After 4294967295 all bytes are FF, which reads
// as -1 in each signed width.
TEST(RawBufferTest, ReadsOneValueInEachWidth) {
  ExpectAll(
      {
          {"b:OffsetSetAsUInt32(0, 4294967295) return b:OffsetGetAsUInt32(0), b:OffsetGetAsInt32(0), "
           "b:OffsetGetAsUInt8(3), b:OffsetGetAsInt16(2), b:OffsetGetAsUInt16(0), b:OffsetGetAsInt8(1)",
           "4294967295|-1|255|-1|65535|-1"},
          {"b:OffsetSetAsUInt32(0, 0x01020304) return b:OffsetGetAsUInt8(0), b:OffsetGetAsUInt16(2), "
           "b:OffsetGetAsUInt32(0)",
           "4|258|16909060"},
          // The boolean is the whole 32-bit value, not its first byte.
          {"b:OffsetSetAsUInt32(0, 256) return b:OffsetGetAsBoolean(0)", "true"},
          {"return b:OffsetGetAsBoolean(0)", "false"},
      },
      "local b = RawBuffer.New(4) ");
}

TEST(RawBufferTest, WritesFollowTheSignedAndUnsignedNumberRules) {
  ExpectAll(
      {
          {"b:OffsetSetAsUInt32(0, -1) return b:OffsetGetAsUInt32(0)", "4294967295"},
          {"b:OffsetSetAsInt32(0, 2147483648) return b:OffsetGetAsInt32(0)", "-2147483648"},
          {"b:OffsetSetAsUInt32(0, 4294967296 + 5) return b:OffsetGetAsUInt32(0)", "5"},
          {"b:OffsetSetAsInt32(0, 2.5) b:OffsetSetAsInt32(4, 3.5) return b:OffsetGetAsInt32(0), "
           "b:OffsetGetAsInt32(4)",
           "2|4"},
          {"b:OffsetSetAsUInt8(0, 511) b:OffsetSetAsInt8(1, 200) return b:OffsetGetAsUInt8(0), "
           "b:OffsetGetAsInt8(1)",
           "255|-56"},
          {"b:OffsetSetAsUInt16(0, 65537) b:OffsetSetAsInt16(2, -2) return b:OffsetGetAsUInt16(0), "
           "b:OffsetGetAsUInt16(2)",
           "1|65534"},
          {"b:OffsetSetAsInt32(0, '7') b:OffsetSetAsInt32(4, 9) b:OffsetSetAsInt32(4, 'x') "
           "return b:OffsetGetAsInt32(0), b:OffsetGetAsInt32(4)",
           "7|0"},
          {"b:OffsetSetAsBoolean(0, 'any') b:OffsetSetAsBoolean(4, false) return b:OffsetGetAsUInt32(0), "
           "b:OffsetGetAsUInt32(4)",
           "1|0"},
      },
      "local b = RawBuffer.New(8) ");
}

// The value is the last argument, the offset comes before it and the buffer before that, so extra
// leading arguments do no harm. With ('x', 'y', b, 1, 9) the byte 9 goes to offset 1. When one is
// left out the rest shift: in b:OffsetSetAsUInt8(1) the 1 is the value and b the offset, which
// leaves no buffer.
TEST(RawBufferTest, ArgumentsAreTakenFromTheEnd) {
  ExpectAll(
      {
          {"b:OffsetSetAsUInt32(0, 7) return b.OffsetGetAsUInt32('ignored', b, 0)", "7"},
          {"b.OffsetSetAsUInt8('x', 'y', b, 1, 9) return blockhex(b)", "00090000"},
          {"return b:OffsetGetAsUInt8()", "nil"},        // no offset: the buffer is missing
          {"b:OffsetSetAsUInt8(1) return blockhex(b)", "00000000"},  // no value: nothing written
          {"b:OffsetSetAsUInt8(0, 5) return b:OffsetGetAsUInt8('x')", "5"},  // a non-number offset is 0
      },
      "local b = RawBuffer.New(4) ");
}

TEST(RawBufferTest, PointersAreAddressesInsideTheBlock) {
  // stored(b) rebuilds the address written at offset 0. With 8-byte pointers it adds the upper
  // half, read at offset 4, times 2^32; with 4-byte pointers the lower half is all of it.
  const std::string readStored =
      "local function stored(b) local v = b:OffsetGetAsUInt32(0) "
      "if ptrsize == 8 then v = v + b:OffsetGetAsUInt32(4) * 2^32 end return v end "
      "local b = RawBuffer.New(16) ";
  // An address one past the end is allowed, so offset 16 of 16 bytes works and 17 gives nil.
  // Writing a buffer stores the address of its block. A plain number is not taken as an address:
  // the 5 stores a null pointer over the earlier 7.
  ExpectAll(
      {
          {"local p = b:OffsetGetAsPointer(8) return type(p), addressof(p) - addressof(b)", "userdata|8"},
          {"return addressof(b:OffsetGetAsPointer(16)) - addressof(b), b:OffsetGetAsPointer(17)", "16|nil"},
          {"b:OffsetSetAsPointer(0, b) return stored(b) == addressof(b)", "true"},
          {"local p = b:OffsetGetAsPointer(12) b:OffsetSetAsPointer(0, p) return stored(b) == addressof(p)",
           "true"},
          {"b:OffsetSetAsUInt32(0, 7) b:OffsetSetAsPointer(0, 5) return stored(b)", "0"},
      },
      readStored);
}

// The block is first filled with FF, so bytes that were not written stay visible and no stray zero
// ends a text. The two wide characters at offset 2 take six bytes with their terminator.
// AString.New(8, 'ab') fills offsets 4 to 11, of which the last six bytes are zero. Any block can
// be the source, even a RawBuffer of two zero bytes.
TEST(RawBufferTest, TextsAndBlocksAtAnOffset) {
  ExpectAll(
      {
          {"b:OffsetSetAsWString(2, WString.New(nil, '青禾')) return b:OffsetGetAsWString(2), blockhex(b)",
           "青禾|ffff5297be790000ffffffffffffffff"},
          // The whole block goes over, bytes after the terminator included.
          {"b:OffsetSetAsAString(4, AString.New(8, 'ab')) return b:OffsetGetAsAString(4), blockhex(b)",
           "ab|ffffffff6162000000000000ffffffff"},
          {"b:OffsetSetAsAString(0, RawBuffer.New(2)) return blockhex(b)", "0000ffffffffffffffffffffffffffff"},
          {"b:OffsetSetAsUInt8(2, 0) b:OffsetSetAsUInt8(1, 0x41) return b:OffsetGetAsAString(1)", "A"},
      },
      "local b = RawBuffer.New(16) for i = 0, 12, 4 do b:OffsetSetAsUInt32(i, -1) end ");
}

// The whole width must fit: four bytes at offset 1 would end at 5 in a block of 4, while one byte
// at 3 is the last that fits. Offset 4294967296 must not wrap round to 0, which would be valid.
// Writes that do not fit are dropped whole, never cut short: 'abc' with its terminator needs four
// bytes and has three. The plain Lua string 'a' would fit but is not a block, so it writes
// nothing.
TEST(RawBufferTest, AccessOutsideTheBlockReadsNilAndWritesNothing) {
  ExpectAll(
      {
          {"return b:OffsetGetAsUInt32(1), b:OffsetGetAsUInt16(3), b:OffsetGetAsUInt8(4), "
           "b:OffsetGetAsInt8(-1), b:OffsetGetAsUInt8(3)",
           "nil|nil|nil|nil|0"},
          {"return b:OffsetGetAsUInt8(4294967296), b:OffsetGetAsBoolean(2), b:OffsetGetAsPointer(-1)",
           "nil|nil|nil"},
          {"b:OffsetSetAsUInt32(1, -1) b:OffsetSetAsUInt8(4, 1) b:OffsetSetAsInt8(-1, 1) "
           "b:OffsetSetAsBoolean(3, true) b:OffsetSetAsUInt16(-2147483648, 1) return blockhex(b)",
           "00000000"},
          {"b:OffsetSetAsWString(0, WString.New(nil, 'ab')) b:OffsetSetAsAString(1, AString.New(nil, 'abc')) "
           "b:OffsetSetAsAString(0, 'a') return blockhex(b)",
           "00000000"},
          // A text that runs to the end of the block has no terminator to stop at.
          {"b:OffsetSetAsUInt32(0, 0x61616161) return b:OffsetGetAsAString(0), b:OffsetGetAsWString(0), "
           "b:OffsetGetAsAString(4)",
           "nil|nil|nil"},
      },
      "local b = RawBuffer.New(4) ");
}

TEST(RawBufferTest, PointerWritesNeedRoomForAWholePointer) {
  // 4 bytes hold a pointer only in the 32-bit build.
  const std::string expected = sizeof(void*) == 4 ? "true" : "false";
  // The block starts zeroed, so a refused write reads back as 0 and the comparison is false. In
  // the 32-bit build the four bytes read are the whole address, which is not 0.
  EXPECT_EQ(Eval("local b = RawBuffer.New(4) b:OffsetSetAsPointer(0, b) return b:OffsetGetAsUInt32(0) ~= 0"),
            expected);
}

}  // namespace
}  // namespace klp
