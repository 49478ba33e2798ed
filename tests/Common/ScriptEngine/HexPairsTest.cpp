#include "HexPairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace klp {
namespace {

struct HexCase {
  const wchar_t* text;
  std::vector<uint8_t> bytes;
};

class HexPairsTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexPairsTest, GivesOneBytePerPair) { EXPECT_EQ(HexPairsToBytes(GetParam().text), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(
    Texts, HexPairsTest,
    ::testing::Values(HexCase{L"", {}},                                 // an empty binary value
                      HexCase{L"0aFF10", {0x0A, 0xFF, 0x10}},           // either case
                      HexCase{L"abc", {0xAB, 0x0C}},                    // the odd last digit alone
                      HexCase{L"7", {0x07}},                            //
                      HexCase{L"1G", {0x01}},                           // a pair's leading digit
                      HexCase{L"G1", {0x00}},                           // nothing before: 0
                      HexCase{L"12zz34", {0x12, 0x12, 0x34}},           // repeats the byte before
                      HexCase{L"12 3", {0x12, 0x12}},                   // a space is no digit
                      HexCase{L"1234z", {0x12, 0x34, 0x34}}));          // also for the odd last one

}  // namespace
}  // namespace klp
