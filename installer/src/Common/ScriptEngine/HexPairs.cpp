/*
 * Turns text into bytes two characters at a time; unreadable pairs still yield a byte, so the
 * output length depends only on the input length.
 */
#include "HexPairs.h"

namespace klp {
namespace {

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

std::vector<uint8_t> HexPairsToBytes(std::wstring_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve((text.size() + 1) / 2);
  // Declared outside the loop so it carries over: "0aZZ1" gives 0x0A, 0x0A, 0x01.
  uint8_t value = 0;
  for (size_t at = 0; at < text.size(); at += 2) {
    const std::wstring_view pair = text.substr(at, 2);
    const int high = HexDigit(pair[0]);
    if (high >= 0) {
      const int low = pair.size() > 1 ? HexDigit(pair[1]) : -1;
      value = static_cast<uint8_t>(low >= 0 ? high * 16 + low : high);
    }
    bytes.push_back(value);
  }
  return bytes;
}

}  // namespace klp
