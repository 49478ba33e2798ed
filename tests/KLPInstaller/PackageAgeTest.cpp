/*
 * Checks when a package counts as old, given a signing time, a current time and a limit in days,
 * and how the signing time is found. The age rule runs on plain numbers, the time scanner on
 * hand-built bytes, and SigningTimeOfFile on the running program and on prepared files in the
 * build folder. File times are 64-bit counts of 100-nanosecond ticks since 1601.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GeneralizedTime.h"
#include "PackageAgeCheck.h"
#include "TestPaths.h"

namespace klp {
namespace {

constexpr ULONGLONG kHour = 36000000000ULL;
constexpr ULONGLONG kDay = 24 * kHour;
constexpr ULONGLONG kSigned = 133000000000000000ULL;

struct AgeCase {
  ULONGLONG now;
  int32_t days;
  bool old;
};

class PackageAgeTest : public ::testing::TestWithParam<AgeCase> {};

TEST_P(PackageAgeTest, OldFromTheDayCount) {
  const AgeCase& c = GetParam();
  EXPECT_EQ(IsPackageOld(kSigned, c.now, c.days), c.old);
}

// A limit of 14 is reached at exactly 14 days, not at 13 days and 23 hours. With a limit of 0 a
// single tick is enough, but the signing moment itself is not. A current time before the signing
// time is not old, although an unsigned subtraction would wrap to a huge age. INT32_MAX days in
// ticks is about 1.9e21, which does not fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PackageAgeTest,
    ::testing::Values(AgeCase{kSigned + 13 * kDay + 23 * kHour, 14, false}, AgeCase{kSigned + 14 * kDay, 14, true},
                      AgeCase{kSigned + 1, 0, true}, AgeCase{kSigned, 0, false},
                      AgeCase{kSigned + 4000 * kDay, -1, false}, AgeCase{kSigned + 4000 * kDay, INT32_MIN, false},
                      AgeCase{kSigned - kDay, 0, false}, AgeCase{kSigned + 4000 * kDay, INT32_MAX, false}));

TEST(GeneralizedTimeTest, FirstReadableTimeWins) {
  // A tag 0x18 whose text is no date, then a real one.
  const std::vector<uint8_t> bytes = {0x30, 0x18, 0x02, 'x', 'y', 0x18, 0x0F, '2', '0', '2', '4', '0', '1',
                                      '0',  '5',  '1',  '2', '3', '4', '5', '6', 'Z', 0x00};
  const auto t = ScanGeneralizedTime(bytes.data(), bytes.size());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->year, 2024);
  EXPECT_EQ(t->month, 1);
  EXPECT_EQ(t->day, 5);
  EXPECT_EQ(t->hour, 12);
  EXPECT_EQ(t->minute, 34);
  EXPECT_EQ(t->second, 56);
}

TEST(GeneralizedTimeTest, LengthsPastTheEndOrTooLongAreSkipped) {
  // The length byte promises 16 characters, but only 4 follow.
  const std::vector<uint8_t> pastEnd = {0x18, 0x10, '2', '0', '2', '4'};
  EXPECT_FALSE(ScanGeneralizedTime(pastEnd.data(), pastEnd.size()));
  // All 40 characters are present, so this rejection cannot come from the end of the buffer.
  std::vector<uint8_t> tooLong = {0x18, 40};
  for (int i = 0; i < 40; ++i) tooLong.push_back('1');
  EXPECT_FALSE(ScanGeneralizedTime(tooLong.data(), tooLong.size()));
  // The size passed in is the limit, even though the vector holds more.
  EXPECT_FALSE(ScanGeneralizedTime(tooLong.data(), 2));
}

TEST(PackageAgeTest, UnsignedFileHasNoSigningTime) {
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_FALSE(SigningTimeOfFile(self));
}

}  // namespace
}  // namespace klp

namespace klp {
namespace {

// Shifts the epoch from 1970 to 1601, then turns seconds into ticks: 1704456000 becomes
// 133489296000000000.
ULONGLONG FromUnixTime(ULONGLONG seconds) { return (seconds + 11644473600ULL) * 10000000ULL; }

struct SignedCase {
  const wchar_t* file;
  ULONGLONG unixTime;  // 0: no time
};

class SigningTimeTest : public ::testing::TestWithParam<SignedCase> {};

TEST_P(SigningTimeTest, FoundWhereTheSignatureKeepsIt) {
  const SignedCase& c = GetParam();
  const std::wstring path = test::BuildDir() + L"\\tests\\signed\\" + c.file;
  // Without this check a missing unsigned.exe could pass as a file without a time.
  ASSERT_TRUE(test::Exists(path)) << path;
  const auto time = SigningTimeOfFile(path.c_str());
  if (c.unixTime == 0) {
    EXPECT_FALSE(time);
  } else {
    ASSERT_TRUE(time);
    EXPECT_EQ(*time, FromUnixTime(c.unixTime));
  }
}

INSTANTIATE_TEST_SUITE_P(Signatures, SigningTimeTest,
                         ::testing::Values(SignedCase{L"signing-time.exe", 1704456000},
                                           SignedCase{L"timestamp.exe", 1707208200},
                                           SignedCase{L"both.exe", 1704456000},
                                           SignedCase{L"nested.exe", 1709800000},
                                           SignedCase{L"unsigned.exe", 0}));

}  // namespace
}  // namespace klp
