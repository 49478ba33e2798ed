// The offer service's answer as it arrives from the network, read into the
// title and logo fields.
#include <cstdint>
#include <string_view>

#include "OfferJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  klp::OfferFields fields;
  klp::ReadOfferJson(std::string_view(reinterpret_cast<const char*>(data), size), fields);
  return 0;
}
