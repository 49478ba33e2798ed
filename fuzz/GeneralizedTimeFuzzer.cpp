// The signing-time scan over the raw bytes of a time-stamp token.
#include <cstdint>
#include <cstdlib>

#include "GeneralizedTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto time = klp::ScanGeneralizedTime(data, size)) {
    // Each field came from at most four digits.
    if (time->year > 9999 || time->month > 99 || time->day > 99) std::abort();
  }
  return 0;
}
