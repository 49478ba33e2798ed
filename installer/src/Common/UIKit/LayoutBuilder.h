// Builds a window's control tree from an XML layout in the skin package:
// the <Window> element's attributes go to the paint manager, <Font>
// elements to its font table, <Include source="..."> pulls in another
// package file, and the first control element becomes the root.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Control.h"

namespace pugi {
class xml_node;
}

namespace klp::ui {

class CPaintManager;

// Makes controls of element names the kit does not know; null skips them.
using ControlFactory = std::function<CControl*(const std::wstring& element)>;

class CLayoutBuilder {
 public:
  explicit CLayoutBuilder(ControlFactory factory = nullptr) : factory_(std::move(factory)) {}

  // The root of the tree, or null when the file is missing, is not XML or
  // holds no control.
  std::unique_ptr<CControl> Build(const std::wstring& path, CPaintManager& manager);
  // The same from layout text (UTF-8), for tests and generated layouts.
  std::unique_ptr<CControl> BuildFromText(const std::string& xml, CPaintManager& manager);

  // A new control for an element name of the kit ("Button", ...), or null.
  static std::unique_ptr<CControl> CreateControl(const std::wstring& element);

 private:
  std::unique_ptr<CControl> BuildDocument(const std::string& xml, CPaintManager& manager, int depth);
  std::unique_ptr<CControl> WindowChildren(const pugi::xml_node& node, CPaintManager& manager, int depth);
  std::unique_ptr<CControl> BuildControl(const pugi::xml_node& node, CPaintManager& manager);

  ControlFactory factory_;
};

}  // namespace klp::ui
