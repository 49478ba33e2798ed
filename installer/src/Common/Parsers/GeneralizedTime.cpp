#include "GeneralizedTime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace klp {

std::optional<CalendarTime> ScanGeneralizedTime(const uint8_t* data, size_t size) {
  if (size <= 2) return std::nullopt;
  for (size_t p = 0; p + 2 < size; ++p) {
    if (data[p] != 0x18) continue;
    const size_t length = data[p + 1];
    // The text must fit the 32-byte buffer with its terminator; a longer
    // value is skipped rather than read in part.
    if (p + 2 + length > size || length >= 32) continue;
    // The fields are plain digits: sscanf alone would also take a sign or a
    // space and turn "-2" into a month of 65534.
    if (length < 14 || !std::all_of(data + p + 2, data + p + 16, [](uint8_t c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    char text[32] = {};
    std::memcpy(text, data + p + 2, length);
    CalendarTime t{};
    if (std::sscanf(text, "%4hu%2hu%2hu%2hu%2hu%2hu", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second) == 6) {
      return t;
    }
  }
  return std::nullopt;
}

}  // namespace klp
