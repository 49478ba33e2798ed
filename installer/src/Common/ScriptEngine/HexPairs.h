// Binary registry data written by scripts as a text of hexadecimal digit
// pairs ("0aFF10" gives 0x0A 0xFF 0x10).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace klp {

// One byte per two characters, (length + 1) / 2 bytes in all; a last odd
// character is a byte of its own. A pair's leading hexadecimal digits (upper
// or lower case) give its value; a pair that does not begin with one repeats
// the byte before it (0 for the first).
std::vector<uint8_t> HexPairsToBytes(std::wstring_view text);

}  // namespace klp
