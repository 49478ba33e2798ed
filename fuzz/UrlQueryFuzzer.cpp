// Percent-encoding of addresses and values over any bytes. What comes out
// must be a plain query: the part before the first '?' as it was, then only
// the kept characters, '+' and well-formed "%XX" escapes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "UrlQuery.h"

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

void CheckEncoded(std::string_view out, const char* kept) {
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '%') {
      if (i + 2 >= out.size() || !IsHex(out[i + 1]) || !IsHex(out[i + 2])) std::abort();
      i += 2;
    } else if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 (c != '\0' && std::strchr(kept, c)))) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string url = klp::EncodeUrlQuery(input);
  const size_t query = input.find('?');
  if (query == std::string_view::npos) {
    if (url != input) std::abort();
  } else {
    if (url.compare(0, query, input.substr(0, query)) != 0) std::abort();
    CheckEncoded(std::string_view(url).substr(query), "=!~*'()&.,/?_-+");
  }
  CheckEncoded(klp::EncodeQueryValue(input), "-._~");
  return 0;
}
