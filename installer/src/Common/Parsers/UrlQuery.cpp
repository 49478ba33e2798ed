/*
 * Both encoders go byte by byte, so a two-byte UTF-8 character becomes two escapes. One keeps the
 * separators of a whole address, the other escapes them within a single value.
 */
#include "UrlQuery.h"

#include <cstring>

namespace klp {
namespace {

// Fixed ranges, unlike isalnum, do not depend on the locale.
bool IsAlphaNumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// strchr also finds the terminating zero; a zero byte is never kept.
bool IsOneOf(unsigned char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

void AppendEscaped(unsigned char c, std::string& out) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string EncodeUrlQuery(std::string_view url) {
  const size_t query = url.find('?');
  if (query == std::string_view::npos) return std::string(url);

  std::string out(url.substr(0, query));
  out.reserve(url.size() + 16);
  for (const char ch : url.substr(query)) {
    const auto c = static_cast<unsigned char>(ch);
    // '%' is not kept, so "%20" in the query comes out as "%2520".
    if (IsAlphaNumeric(c) || IsOneOf(c, "=!~*'()&.,/?_-")) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      AppendEscaped(c, out);
    }
  }
  return out;
}

std::string EncodeQueryValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    // A space becomes "%20" here, not '+', and "a&b" becomes "a%26b", so a value cannot start
    // another parameter.
    if (IsAlphaNumeric(c) || IsOneOf(c, "-._~")) {
      out += ch;
    } else {
      AppendEscaped(c, out);
    }
  }
  return out;
}

}  // namespace klp
