// Peak resident memory of a piece of work, measured in a child process so
// nothing else the test process did counts.
#pragma once

#include <cstdint>
#include <functional>

namespace klp::extract::test {

struct PeakMemory {
  int status = -1;          // what `work` returned
  uint64_t growthBytes = 0;  // peak resident size minus the size at the start
};

// Runs `work` in a forked child and reports how far its resident size rose.
PeakMemory MeasurePeakMemory(const std::function<int()>& work);

}  // namespace klp::extract::test
