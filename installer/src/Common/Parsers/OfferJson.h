// Reading the offer service's answer: {"data": {"title": "...", "logo": "..."}}.
#pragma once

#include <string>
#include <string_view>

namespace klp {

struct OfferFields {
  std::string title;  // UTF-8, as sent
  std::string logo;   // the logo's URL, bytes as sent
};

// False when the body is not JSON (comments are allowed). A "data" that is
// not an object, or a member that is missing or not a string, reads as
// empty text.
bool ReadOfferJson(std::string_view body, OfferFields& fields);

}  // namespace klp
