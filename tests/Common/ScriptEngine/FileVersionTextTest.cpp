/*
 * Builds version resource blocks byte by byte and checks the dotted text that FileVersionText
 * reads from them. PutWord grows a vector as it writes, Block lays out a whole root block with it,
 * and Cut shortens one to imitate damaged input. The VersionCase values carry block and expected
 * text into the one parameterized test, where a block that is cut or declares no value must give
 * the empty text.
 */
#include "FileVersionText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace klp {
namespace {

void PutWord(std::vector<uint8_t>& block, size_t at, uint16_t value) {
  if (block.size() < at + 2) block.resize(at + 2);
  block[at] = static_cast<uint8_t>(value);
  block[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutDoubleWord(std::vector<uint8_t>& block, size_t at, uint32_t value) {
  PutWord(block, at, static_cast<uint16_t>(value));
  PutWord(block, at + 2, static_cast<uint16_t>(value >> 16));
}

// A root block as the system lays it out: header, key with terminator,
// padding to 4 bytes, then the fixed information (52 bytes).
std::vector<uint8_t> Block(const std::u16string& key, uint16_t valueLength, uint32_t most, uint32_t least) {
  std::vector<uint8_t> block;
  PutWord(block, 2, valueLength);
  PutWord(block, 4, 0);
  size_t at = 6;
  for (char16_t unit : key) {
    PutWord(block, at, unit);
    at += 2;
  }
  PutWord(block, at, 0);
  // Steps over the terminator and rounds up to 4: "A" ends at 8, and 13 & ~3 is 12, two bytes of
  // padding; "AB" ends at 10 and also gives 12, with none.
  at = (at + 2 + 3) & ~size_t{3};
  PutDoubleWord(block, at, 0xFEEF04BD);
  PutDoubleWord(block, at + 8, most);
  PutDoubleWord(block, at + 12, least);
  block.resize(at + 52);
  PutWord(block, 0, static_cast<uint16_t>(block.size()));
  return block;
}

struct VersionCase {
  const char* what;
  std::vector<uint8_t> block;
  const wchar_t* text;
};

class FileVersionTextTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FileVersionTextTest, ReadsTheFileVersionWords) {
  const auto& block = GetParam().block;
  EXPECT_EQ(FileVersionText(block.data(), block.size()), GetParam().text) << GetParam().what;
}

// The length word at offset 0 keeps the full size, 92 for kKey, so only the size argument tells of
// the cut.
std::vector<uint8_t> Cut(std::vector<uint8_t> block, size_t size) {
  block.resize(size);
  return block;
}

const std::u16string kKey = u"VS_VERSION_INFO";

INSTANTIATE_TEST_SUITE_P(
    Blocks, FileVersionTextTest,
    ::testing::Values(
        VersionCase{"usual key", Block(kKey, 52, 0x00020046, 0xFFFF0004), L"2.70.65535.4"},
        VersionCase{"key needing padding", Block(u"A", 52, 0x00010002, 0x00030004), L"1.2.3.4"},
        VersionCase{"key ending on a boundary", Block(u"AB", 52, 0x00010002, 0x00030004), L"1.2.3.4"},
        VersionCase{"no fixed information", Block(kKey, 0, 0x00010002, 0x00030004), L""},
        VersionCase{"cut inside the version words", Cut(Block(kKey, 52, 1, 1), 40 + 15), L""},
        VersionCase{"cut inside the key", Cut(Block(kKey, 52, 1, 1), 20), L""},
        VersionCase{"cut inside the header", Cut(Block(kKey, 52, 1, 1), 4), L""}));

TEST(FileVersionTextNullTest, NoBlockIsNoVersion) { EXPECT_EQ(FileVersionText(nullptr, 100), L""); }

}  // namespace
}  // namespace klp
