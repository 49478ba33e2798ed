// Finds a signing time in the raw bytes of an RFC 3161 time-stamp token: the
// first GeneralizedTime (tag 0x18) whose text reads as a date and time.
// Portable: no Windows calls, so it can be fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace klp {

struct CalendarTime {
  uint16_t year, month, day, hour, minute, second;
};

std::optional<CalendarTime> ScanGeneralizedTime(const uint8_t* data, size_t size);

}  // namespace klp
