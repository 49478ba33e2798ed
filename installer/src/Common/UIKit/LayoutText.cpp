/*
 * Parses layout bytes with pugixml, fixing the encoding to UTF-8 instead of detecting it.
 */
#include "LayoutText.h"

namespace klp::ui {

pugi::xml_parse_result ParseLayoutText(const std::string& xml, pugi::xml_document& document) {
  return document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
}

}  // namespace klp::ui
