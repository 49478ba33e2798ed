/*
 * Keeps the selected state of check boxes and radio buttons. The layout attribute and Activate
 * both go through Selected, which clears the rest of the group by walking the tree from the
 * manager's root, then repaints and notifies.
 */
#include "Option.h"

#include <oleacc.h>

#include "PaintManager.h"

namespace klp::ui {

void COption::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"selected") Selected(ParseBool(value), false);
  else if (name == L"group") group_ = value;
  else if (name == L"selectedimage") selectedImage_ = value;
  else if (name == L"selectedhotimage") selectedHotImage_ = value;
  else if (name == L"selectedpushedimage") selectedPushedImage_ = value;
  else CButton::SetAttribute(name, value);
}

void COption::Selected(bool selected, bool notify) {
  if (selected_ == selected) return;
  // Set before the others are cleared, so a handler of their selectchanged already finds this
  // option selected.
  selected_ = selected;
  // One selected option per group: the others are cleared first.
  if (selected && !group_.empty() && manager_ && manager_->GetRoot()) {
    manager_->GetRoot()->ForEach([this](CControl* c) {
      auto* other = dynamic_cast<COption*>(c);
      if (other && other != this && other->group_ == group_) other->Selected(false, true);
    });
  }
  Invalidate();
  NotifyAccessible(EVENT_OBJECT_STATECHANGE);
  if (notify && manager_) manager_->SendNotify(this, L"selectchanged");
}

bool COption::Activate() {
  if (!CControl::Activate()) return false;
  if (group_.empty()) {
    Selected(!selected_);
  } else {
    // For a radio button that is already selected this returns early, so only the click below is
    // sent.
    Selected(true);
  }
  if (manager_) manager_->SendNotify(this, L"click");
  return true;
}

int COption::DefaultRole() const { return group_.empty() ? ROLE_SYSTEM_CHECKBUTTON : ROLE_SYSTEM_RADIOBUTTON; }

void COption::PaintStatusImage(Gdiplus::Graphics& g) {
  if (selected_) {
    // An image that does not draw falls through to the next: pushed, hot, plain selected, then the
    // images of CButton.
    if (enabled_ && pushed_ && DrawImage(g, selectedPushedImage_)) return;
    if (enabled_ && hot_ && DrawImage(g, selectedHotImage_)) return;
    if (DrawImage(g, selectedImage_)) return;
  }
  CButton::PaintStatusImage(g);
}

}  // namespace klp::ui
