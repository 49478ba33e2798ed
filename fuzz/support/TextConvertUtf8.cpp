// The skin package names its entries in UTF-8; natively wide text is UTF-32,
// so this stands in for the Windows conversion the installer links.
#include "TextConvert.h"

#include <cstdint>

#include "Utf8Append.h"

namespace klp {

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  for (wchar_t c : text) test::AppendUtf8(static_cast<uint32_t>(c), out);
  return out;
}

}  // namespace klp
