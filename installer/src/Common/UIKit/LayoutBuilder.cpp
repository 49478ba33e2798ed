/*
 * Turns layout XML into a control tree by recursive descent. Build reads the text from the skin
 * package and BuildFromText is given it; both go through BuildDocument, which passes the top
 * element to WindowChildren. That registers fonts, follows includes and hands control elements to
 * BuildControl until one gives a root. Fonts and window settings reach the paint manager during
 * the walk, so they stay applied even when no root results.
 */
#include "LayoutBuilder.h"

#include <pugixml.hpp>

#include "Button.h"
#include "Container.h"
#include "DebugOutput.h"
#include "Label.h"
#include "LayoutText.h"
#include "Option.h"
#include "PaintManager.h"
#include "Progress.h"
#include "RichEdit.h"

namespace klp::ui {
namespace {

// SetToolTipColors takes both colours at once, so the tooltiptextcolor case reads the background
// attribute again.
void ApplyWindowAttributes(const pugi::xml_node& window, CPaintManager& manager) {
  for (pugi::xml_attribute a : window.attributes()) {
    const std::wstring name = a.name();
    const std::wstring value = a.value();
    if (name == L"size") manager.SetInitSize(ParseSize(value));
    else if (name == L"mininfo") manager.SetMinInfo(ParseSize(value));
    else if (name == L"caption") manager.SetCaptionRect(ParseEdges(value));
    else if (name == L"sizebox") manager.SetSizeBox(ParseEdges(value));
    else if (name == L"textrenderinghint") manager.SetTextRenderingHint(ParseInt(value));
    else if (name == L"tooltipbkcolor") manager.SetToolTipColors(ParseColor(value), 0xFF000000u);
    else if (name == L"tooltiptextcolor") manager.SetToolTipColors(ParseColor(window.attribute(L"tooltipbkcolor").value()), ParseColor(value));
    // bktrans, gdiplustext, autodpi, shadow, normaltab and the focus and
    // size-box inset switches describe what this kit always does.
  }
}

void AddFont(const pugi::xml_node& node, CPaintManager& manager) {
  FontSpec spec;
  spec.face = node.attribute(L"name").value();
  spec.size = node.attribute(L"size").as_int(12);
  spec.bold = node.attribute(L"bold").as_bool();
  spec.underline = node.attribute(L"underline").as_bool();
  spec.italic = node.attribute(L"italic").as_bool();
  // A font without an id is added under -1, and one without a size gets 12.
  manager.Fonts().Add(node.attribute(L"id").as_int(-1), spec, node.attribute(L"default").as_bool());
}

}  // namespace

// Null for a name outside the kit is BuildControl's cue to try the factory.
std::unique_ptr<CControl> CLayoutBuilder::CreateControl(const std::wstring& element) {
  if (element == L"Control") return std::make_unique<CControl>();
  if (element == L"Container") return std::make_unique<CContainer>();
  if (element == L"VerticalLayout") return std::make_unique<CVerticalLayout>();
  if (element == L"HorizontalLayout") return std::make_unique<CHorizontalLayout>();
  if (element == L"TabLayout") return std::make_unique<CTabLayout>();
  if (element == L"Label" || element == L"Text") return std::make_unique<CLabel>();
  if (element == L"Button") return std::make_unique<CButton>();
  if (element == L"Option" || element == L"CheckBox") return std::make_unique<COption>();
  if (element == L"Progress") return std::make_unique<CProgress>();
  if (element == L"RichEdit" || element == L"Edit") return std::make_unique<CRichEdit>();
  return nullptr;
}

std::unique_ptr<CControl> CLayoutBuilder::Build(const std::wstring& path, CPaintManager& manager) {
  std::string xml;
  if (!CSkinResources::Instance().Skin().Read(path, xml)) return nullptr;
  return BuildDocument(xml, manager, 0);
}

std::unique_ptr<CControl> CLayoutBuilder::BuildFromText(const std::string& xml, CPaintManager& manager) {
  return BuildDocument(xml, manager, 0);
}

std::unique_ptr<CControl> CLayoutBuilder::BuildDocument(const std::string& xml, CPaintManager& manager, int depth) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = ParseLayoutText(xml, doc);
  if (!parsed) {
    DebugLine(L"layout is not XML: %hs at %d", parsed.description(), static_cast<int>(parsed.offset));
    return nullptr;
  }
  const pugi::xml_node top = doc.document_element();
  // An included file whose top element is a Window applies its attributes to the same manager;
  // under another top name only the children are read.
  if (std::wstring(top.name()) == L"Window") ApplyWindowAttributes(top, manager);
  return WindowChildren(top, manager, depth);
}

std::unique_ptr<CControl> CLayoutBuilder::WindowChildren(const pugi::xml_node& node, CPaintManager& manager, int depth) {
  std::unique_ptr<CControl> root;
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::wstring name = child.name();
    if (name == L"Font") {
      AddFont(child, manager);
    } else if (name == L"Include") {
      std::string xml;
      // Depth starts at 0 and grows by one per include, so a file at depth 7 may still include
      // another and one at depth 8 may not. This is what stops a file that includes itself.
      if (depth < kMaxIncludeDepth && CSkinResources::Instance().Skin().Read(child.attribute(L"source").value(), xml)) {
        auto included = BuildDocument(xml, manager, depth + 1);
        // An include gives the root only if no earlier sibling did. Otherwise its tree is dropped
        // here, while its fonts stay registered.
        if (!root) root = std::move(included);
      }
    } else if (!root) {
      // An unknown element gives null and leaves root empty, so the next element gets its chance.
      root = BuildControl(child, manager);
    }
  }
  return root;
}

std::unique_ptr<CControl> CLayoutBuilder::BuildControl(const pugi::xml_node& node, CPaintManager& manager) {
  const std::wstring element = node.name();
  std::unique_ptr<CControl> control = CreateControl(element);
  // The kit's own names win over the factory's, and control takes ownership of the raw pointer the
  // factory returns.
  if (!control && factory_) control.reset(factory_(element));
  if (!control) {
    DebugLine(L"layout: unknown element %ls", element.c_str());
    return nullptr;
  }
  // Attributes are set in document order, before the children are added.
  for (pugi::xml_attribute a : node.attributes()) control->SetAttribute(a.name(), a.value());
  if (auto* container = dynamic_cast<CContainer*>(control.get())) {
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      // An unknown child is left out with its whole subtree; its siblings are still built.
      if (auto item = BuildControl(child, manager)) container->Add(std::move(item));
    }
  }
  // Finish has to wait until the loop above has added the tab's children.
  if (auto* tab = dynamic_cast<CTabLayout*>(control.get())) tab->Finish();
  return control;
}

}  // namespace klp::ui
