// The icon choice inside an icon resource, for the two sizes the wizard asks.
// The image handed back must lie inside the resource.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "IconImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int pixels : {256, 64}) {
    const uint8_t* image = nullptr;
    uint32_t length = 0;
    if (!klp::PickIconImage(data, size, pixels, &image, &length)) continue;
    if (image < data || image > data + size || length > size - static_cast<size_t>(image - data)) std::abort();
  }
  return 0;
}
