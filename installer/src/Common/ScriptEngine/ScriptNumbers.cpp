#include "ScriptNumbers.h"

#include <cmath>

namespace klp {
namespace {

double RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which is to-nearest-even
  // unless somebody changed it; be explicit rather than trust that.
  const double floorValue = std::floor(value);
  const double diff = value - floorValue;
  if (diff < 0.5) return floorValue;
  if (diff > 0.5) return floorValue + 1.0;
  return std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
}

}  // namespace

int32_t NumberToInt32(double value) {
  if (std::isnan(value)) return INT32_MIN;
  const double rounded = RoundHalfEven(value);
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

uint32_t NumberToUInt32(double value) {
  if (!std::isfinite(value)) return 0;
  const double rounded = RoundHalfEven(value);
  double low = std::fmod(rounded, 4294967296.0);
  if (low < 0) low += 4294967296.0;
  return static_cast<uint32_t>(low);
}

}  // namespace klp
