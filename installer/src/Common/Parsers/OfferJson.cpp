#include "OfferJson.h"

#include <cJSON.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace klp {
namespace {

struct JsonTreeDelete {
  void operator()(cJSON* tree) const { cJSON_Delete(tree); }
};
using JsonTree = std::unique_ptr<cJSON, JsonTreeDelete>;

bool FourHexDigits(const std::string& text, size_t at) {
  if (at > text.size() || text.size() - at < 4) return false;
  return std::all_of(text.begin() + at, text.begin() + at + 4, [](char c) {
    const char lower = static_cast<char>(c | 0x20);
    return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'f');
  });
}

// The service's answers have always been read leniently: a byte order mark,
// comments (// to the line's end, /* */) and a comma before a closing
// bracket. cJSON takes strict JSON only, so these become blanks in place;
// everything else keeps its position. A comment that never ends blanks the
// rest, which fails the parse only if the value was not complete before it.
void BlankLenientParts(std::string& text) {
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.replace(0, 3, 3, ' ');
  const size_t size = text.size();
  size_t comma = std::string::npos;  // a comma that a closing bracket would make trailing
  char last = 0;                     // the last byte outside blanks and comments
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // JSON has only these four blanks; cJSON would skip any control byte as
    // one, so it gets a byte that it refuses.
    if (static_cast<unsigned char>(c) < 0x20) text[i] = '#';
    if (c == '/' && i + 1 < size && (text[i + 1] == '/' || text[i + 1] == '*')) {
      size_t end = text[i + 1] == '/' ? text.find_first_of("\r\n", i + 2) : text.find("*/", i + 2);
      end = end == std::string::npos ? size : end + (text[i + 1] == '*' ? 2 : 0);
      std::fill(text.begin() + i, text.begin() + end, ' ');
      i = end - 1;
      continue;
    }
    if (comma != std::string::npos && (c == '}' || c == ']')) text[comma] = ' ';
    // Only a comma after a value: "[,]" and "{"a":,}" stay wrong.
    comma = c == ',' && last != 0 && !std::strchr("{[,:", last) ? i : std::string::npos;
    last = c;
    if (c == '"') {
      for (++i; i < size && text[i] != '"'; ++i) {
        if (text[i] != '\\') continue;
        // cJSON reads "\u" with fewer than four hex digits as U+0000 and
        // cuts the text there; an escape it does not know fails the parse.
        if (++i < size && text[i] == 'u' && !FourHexDigits(text, i + 1)) text[i] = '?';
      }
    }
  }
}

// A repeated name means its last member, as the old reader took it.
const cJSON* Member(const cJSON* object, const char* name) {
  const cJSON* found = nullptr;
  for (const cJSON* member = object->child; member; member = member->next) {
    if (member->string && std::strcmp(member->string, name) == 0) found = member;
  }
  return found;
}

std::string StringMember(const cJSON* object, const char* name) {
  const cJSON* member = Member(object, name);
  return cJSON_IsString(member) && member->valuestring ? std::string(member->valuestring) : std::string();
}

}  // namespace

bool ReadOfferJson(std::string_view body, OfferFields& fields) {
  fields = {};
  std::string text(body);
  BlankLenientParts(text);
  // Whatever follows the first value is ignored. cJSON refuses nesting
  // deeper than CJSON_NESTING_LIMIT (1000) instead of recursing on.
  const JsonTree root(cJSON_ParseWithLengthOpts(text.data(), text.size(), nullptr, false));
  if (!root) return false;
  if (!cJSON_IsObject(root.get())) return true;
  const cJSON* data = Member(root.get(), "data");
  if (!cJSON_IsObject(data)) return true;
  fields.title = StringMember(data, "title");
  fields.logo = StringMember(data, "logo");
  return true;
}

}  // namespace klp
