/*
 * Looks up one image in an icon file's directory and returns a pointer into the caller's buffer,
 * so the result is valid only while that data is. The outputs are set only on success.
 */
#include "IconImage.h"

namespace klp {

bool PickIconImage(const void* data, size_t length, int size, const uint8_t** image, uint32_t* imageLength) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!bytes || length < 6) return false;
  auto word = [bytes](size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
  auto dword = [bytes](size_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24);
  };
  if (word(2) != 1) return false;
  const unsigned count = word(4);
  // Entries of 16 bytes follow the 6-byte header: 3 images need 54 bytes. The loop relies on this
  // check.
  if (count == 0 || 6 + 16 * static_cast<size_t>(count) > length) return false;
  size_t chosen = 6;
  for (unsigned i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * static_cast<size_t>(i);
    const int w = bytes[entry] ? bytes[entry] : 256;
    const int h = bytes[entry + 1] ? bytes[entry + 1] : 256;
    if (w == size && h == size) {
      chosen = entry;
      break;
    }
  }
  const uint32_t bytesInRes = dword(chosen + 8), offset = dword(chosen + 12);
  // Subtracting cannot wrap here, while offset + bytesInRes could overflow 32 bits.
  if (offset > length || bytesInRes > length - offset) return false;
  *image = bytes + offset;
  *imageLength = bytesInRes;
  return true;
}

}  // namespace klp
