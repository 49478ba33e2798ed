// Parsing of layout attribute values: numbers, rectangles, sizes, colours
// and booleans, written as the layouts write them ("20,20,20,20",
// "#FF8B8989", "true").
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace klp::ui {

struct Edges {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Edges& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

struct Size {
  int cx = 0, cy = 0;
};

// ARGB; 0 means "no colour" (a fully transparent black is never drawn).
using Argb = uint32_t;

int ParseInt(const std::wstring& text);
bool ParseBool(const std::wstring& text);
Edges ParseEdges(const std::wstring& text);
Size ParseSize(const std::wstring& text);
// "#AARRGGBB", "#RRGGBB" (opaque) or "0xAARRGGBB".
Argb ParseColor(const std::wstring& text);

// key='value' pairs of an image description such as
// "file='Image/a.svg' source='0,0,12,12' dest='0,1,12,13'". A text without
// quotes is a file name alone.
std::map<std::wstring, std::wstring> ParseImageDescription(const std::wstring& text);

}  // namespace klp::ui
