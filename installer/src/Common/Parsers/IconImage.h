// The icon choice inside an icon file (ICO) as the wizard's CUSTOM icon
// resources hold it. Portable: no Windows calls, so it can be fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace klp {

// The image of an icon file for `size` pixels: the first entry of that size
// (a stored 0 means 256), else the first entry. False for data that is no
// icon file or whose chosen image lies outside it.
bool PickIconImage(const void* data, size_t length, int size, const uint8_t** image, uint32_t* imageLength);

}  // namespace klp
