#include "FileVersionText.h"

namespace klp {
namespace {

constexpr size_t kHeaderBytes = 6;      // length, value length, type
constexpr size_t kVersionEndBytes = 16;  // signature, structure version, file version MS and LS

uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
uint32_t DoubleWord(const uint8_t* at) { return Word(at) | static_cast<uint32_t>(Word(at + 2)) << 16; }

}  // namespace

std::wstring FileVersionText(const uint8_t* block, size_t size) {
  if (!block || size < kHeaderBytes) return {};
  // A resource without fixed information has a value length of 0 and a
  // child block where the information would be.
  if (Word(block + 2) < kVersionEndBytes) return {};
  size_t at = kHeaderBytes;
  while (at + 2 <= size && Word(block + at) != 0) at += 2;
  at += 2;                   // the key's terminator
  at = (at + 3) & ~size_t{3};
  if (at + kVersionEndBytes > size) return {};
  const uint32_t most = DoubleWord(block + at + 8);
  const uint32_t least = DoubleWord(block + at + 12);
  return std::to_wstring(most >> 16) + L'.' + std::to_wstring(most & 0xFFFF) + L'.' + std::to_wstring(least >> 16) +
         L'.' + std::to_wstring(least & 0xFFFF);
}

}  // namespace klp
