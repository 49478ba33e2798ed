// How layout text becomes an XML document: the one parse that every layout
// and every included file goes through. Portable, so the layout reading can
// be fuzzed natively together with the skin package.
#pragma once

#include <pugixml.hpp>

#include <string>

namespace klp::ui {

// Includes may nest, but never without end.
constexpr int kMaxIncludeDepth = 8;

// Reads UTF-8 layout text into `document`.
pugi::xml_parse_result ParseLayoutText(const std::string& xml, pugi::xml_document& document);

}  // namespace klp::ui
