// The start-up's switch map over any command line: the input bytes are
// UTF-16LE, as Windows hands the command line over.
#include <cstdint>
#include <string>

#include "CommandLineSwitches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring line;
  for (size_t i = 0; i + 1 < size; i += 2) line += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
  klp::ParseSwitches(line);
  return 0;
}
