/*
 * Feeds each number to both NumberToInt32 and NumberToUInt32, so the table shows side by side
 * where the two conversions part.
 */
#include "ScriptNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace klp {
namespace {

struct NumberCase {
  double in;
  int32_t signedOut;
  uint32_t unsignedOut;
};

class ScriptNumbersTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ScriptNumbersTest, RoundsTiesToEvenAndHandlesRange) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(NumberToInt32(c.in), c.signedOut) << c.in;
  EXPECT_EQ(NumberToUInt32(c.in), c.unsignedOut) << c.in;
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Outside its range the signed result
// is INT32_MIN, while the unsigned one wraps modulo 2^32: -2.5 rounds to -2 and becomes
// 4294967294, and 4294967296 becomes 0. NaN gives INT32_MIN and 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptNumbersTest,
    ::testing::Values(NumberCase{2.5, 2, 2u}, NumberCase{3.5, 4, 4u}, NumberCase{-2.5, -2, 4294967294u},
                      NumberCase{0.49, 0, 0u}, NumberCase{-1, -1, 4294967295u},
                      NumberCase{2147483647, 2147483647, 2147483647u},
                      NumberCase{2147483648.0, INT32_MIN, 2147483648u},
                      NumberCase{-2147483649.0, INT32_MIN, 2147483647u},
                      NumberCase{4294967295.0, INT32_MIN, 4294967295u},
                      NumberCase{4294967296.0, INT32_MIN, 0u},
                      NumberCase{std::numeric_limits<double>::quiet_NaN(), INT32_MIN, 0u}));

}  // namespace
}  // namespace klp
