// How script numbers become 32-bit integers everywhere in the host: rounded
// to nearest with ties to even; signed readings outside the signed range give
// INT32_MIN, unsigned readings keep the low 32 bits.
#pragma once

#include <cstdint>

namespace klp {

int32_t NumberToInt32(double value);
uint32_t NumberToUInt32(double value);

}  // namespace klp
