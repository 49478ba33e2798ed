// Percent-encoding for the offer download's URLs. Portable: no system headers.
#pragma once

#include <string>
#include <string_view>

namespace klp {

// The query part of an address that the offer service hands us (the logo):
// everything before the first '?' is copied as it is. From the '?' on, ASCII
// letters, digits and =!~*'()&.,/?_- stay, a space becomes '+', and every
// other byte becomes '%' and two upper-case hex digits. No '?': unchanged.
std::string EncodeUrlQuery(std::string_view url);

// One value for a query we build: only ASCII letters, digits and -._~ stay,
// every other byte becomes '%' and two upper-case hex digits.
std::string EncodeQueryValue(std::string_view value);

}  // namespace klp
