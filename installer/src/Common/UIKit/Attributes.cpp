/*
 * Turns attribute text into numbers, booleans, edges, sizes, colours and image descriptions. No
 * function reports an error: unreadable text gives 0, false or the part read before the trouble.
 * ParseEdges and ParseSize both rest on ParseInts.
 */
#include "Attributes.h"

#include <cwchar>
#include <cwctype>

namespace klp::ui {
namespace {

// Reads up to `count` comma-separated integers; missing ones stay 0.
void ParseInts(const std::wstring& text, int* out, int count) {
  const wchar_t* p = text.c_str();
  for (int i = 0; i < count && *p; ++i) {
    wchar_t* end = nullptr;
    out[i] = static_cast<int>(wcstol(p, &end, 10));
    // wcstol leaves end at p when it finds no number, so "4,x,9" gives 4 and then stops. Blanks
    // separate as well as commas: "4 8" is two numbers.
    if (end == p) break;
    p = end;
    while (*p == L',' || iswspace(*p)) ++p;
  }
}

}  // namespace

int ParseInt(const std::wstring& text) { return static_cast<int>(wcstol(text.c_str(), nullptr, 10)); }

// Only these three spellings count; "True" is false.
bool ParseBool(const std::wstring& text) { return text == L"true" || text == L"TRUE" || text == L"1"; }

Edges ParseEdges(const std::wstring& text) {
  int v[4] = {0, 0, 0, 0};
  ParseInts(text, v, 4);
  return {v[0], v[1], v[2], v[3]};
}

Size ParseSize(const std::wstring& text) {
  int v[2] = {0, 0};
  ParseInts(text, v, 2);
  return {v[0], v[1]};
}

Argb ParseColor(const std::wstring& text) {
  std::wstring digits = text;
  if (!digits.empty() && digits[0] == L'#') {
    digits.erase(0, 1);
  } else if (digits.size() > 2 && digits[0] == L'0' && (digits[1] == L'x' || digits[1] == L'X')) {
    digits.erase(0, 2);
  }
  if (digits.empty() || digits.size() > 8) return 0;
  for (wchar_t c : digits) {
    if (!iswxdigit(c)) return 0;
  }
  Argb value = static_cast<Argb>(wcstoul(digits.c_str(), nullptr, 16));
  // Up to six digits carry no alpha and become opaque: "#FF8000" gives 0xFFFF8000, while
  // "#80FF8000" keeps its alpha of 0x80.
  if (digits.size() <= 6) value |= 0xFF000000u;
  return value;
}

std::map<std::wstring, std::wstring> ParseImageDescription(const std::wstring& text) {
  std::map<std::wstring, std::wstring> result;
  // Text without a quote is taken whole as the file.
  if (text.find(L'\'') == std::wstring::npos) {
    if (!text.empty()) result[L"file"] = text;
    return result;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && iswspace(text[pos])) ++pos;
    const size_t eq = text.find(L'=', pos);
    if (eq == std::wstring::npos) break;
    std::wstring key = text.substr(pos, eq - pos);
    while (!key.empty() && iswspace(key.back())) key.pop_back();
    const size_t open = text.find(L'\'', eq);
    const size_t close = open == std::wstring::npos ? open : text.find(L'\'', open + 1);
    // An unclosed quote ends the parsing, and the pairs read so far are kept.
    if (close == std::wstring::npos) break;
    // "file='a.png' mask='b.png'" gives two entries; a repeated key keeps its last value.
    result[key] = text.substr(open + 1, close - open - 1);
    pos = close + 1;
  }
  return result;
}

}  // namespace klp::ui
