// The base's conversion for native builds (the fuzzers' and tests' of the
// portable parsers), where wide text is UTF-32: the skin package names its
// entries in UTF-8 as it does on Windows.
#include "TextConvert.h"

#include <cstdint>

namespace klp {

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  for (wchar_t wide : text) {
    const auto c = static_cast<uint32_t>(wide);
    // Lead byte marker and number of continuation bytes by code point size.
    const int tail = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    static constexpr unsigned char kLead[] = {0x00, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(kLead[tail] | c >> (6 * tail));
    for (int shift = 6 * (tail - 1); shift >= 0; shift -= 6) out += static_cast<char>(0x80 | (c >> shift & 0x3F));
  }
  return out;
}

}  // namespace klp
