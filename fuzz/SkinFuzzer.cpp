// The skin package as the wizard reads it: the zip opened from memory, the
// two window layouts and the font table read as entries, parsed as layout
// text, every <Include> followed to the builder's depth, and every attribute
// value handed to the kit's value parsers. Building controls needs GDI+ and
// stays with the tests under Wine.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Attributes.h"
#include "LayoutText.h"
#include "SkinArchive.h"

namespace {

using namespace klp::ui;

void ReadLayout(const CSkinArchive& skin, const std::wstring& path, int depth);

void ParseValues(const pugi::xml_node& node, const CSkinArchive& skin, int depth) {
  for (pugi::xml_attribute a : node.attributes()) {
    const std::wstring value = a.value();
    ParseInt(value);
    ParseBool(value);
    ParseEdges(value);
    ParseSize(value);
    ParseColor(value);
    ParseImageDescription(value);
  }
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (std::wstring(child.name()) == L"Include" && depth < kMaxIncludeDepth) {
      ReadLayout(skin, child.attribute(L"source").value(), depth + 1);
    }
    ParseValues(child, skin, depth);
  }
}

void ReadLayout(const CSkinArchive& skin, const std::wstring& path, int depth) {
  std::string xml;
  if (!skin.Read(path, xml)) return;
  pugi::xml_document doc;
  if (!ParseLayoutText(xml, doc)) return;
  ParseValues(doc.document_element(), skin, depth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSkinArchive skin;
  if (!skin.Open(data, size)) return 0;
  for (const wchar_t* layout : {L"Layout/Layout.xml", L"Layout/Layout_soft.xml", L"font.xml"}) {
    ReadLayout(skin, layout, 0);
  }
  return 0;
}
