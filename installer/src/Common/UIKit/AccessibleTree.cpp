/*
 * Turns the control tree into what assistive tools are told. AccessibleChildren filters the tree
 * into a flat list and AccessibleChildId gives a control's place in that same list, so numbers and
 * list agree as long as the tree does not change. The other functions describe or act on a single
 * control, mostly by its role.
 */
#include "AccessibleTree.h"

#include <oleacc.h>

#include "Option.h"
#include "Progress.h"

namespace klp::ui {

const IID kIAccessibleId = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

std::vector<CControl*> AccessibleChildren(CControl* root) {
  std::vector<CControl*> shown;
  if (!root) return shown;
  root->ForEach([&shown](CControl* c) {
    if (c->AccessibleRole() != 0 && c->IsVisible()) shown.push_back(c);
  });
  return shown;
}

long AccessibleChildId(CControl* root, const CControl* control) {
  if (!control) return 0;
  const std::vector<CControl*> shown = AccessibleChildren(root);
  for (size_t i = 0; i < shown.size(); ++i) {
    // Only addresses are compared and control is not read through, so a pointer that is no longer
    // in the tree simply yields 0.
    if (shown[i] == control) return static_cast<long>(i + 1);
  }
  return 0;
}

std::wstring AccessibleName(const CControl& control) {
  if (!control.GetAccessibleName().empty()) return control.GetAccessibleName();
  if (control.AccessibleRole() != ROLE_SYSTEM_TEXT && !control.GetText().empty()) return control.GetText();
  return control.GetToolTip();
}

std::wstring AccessibleValue(const CControl& control) {
  if (control.AccessibleRole() == ROLE_SYSTEM_TEXT) return control.GetText();
  if (const auto* bar = dynamic_cast<const CProgress*>(&control)) {
    const int range = bar->GetMaxValue() - bar->GetMinValue();
    // From 50 to 250 with a value of 100, this is MulDiv(50, 100, 200) = 25. MulDiv multiplies in
    // 64 bits, so a large range does not overflow there, and an empty range gives 0 instead of a
    // division by zero.
    const int percent = range > 0 ? MulDiv(bar->GetValue() - bar->GetMinValue(), 100, range) : 0;
    return std::to_wstring(percent) + L"%";
  }
  return L"";
}

long AccessibleState(const CControl& control) {
  long state = 0;
  if (!control.IsVisible()) state |= STATE_SYSTEM_INVISIBLE;
  if (!control.IsEnabled()) state |= STATE_SYSTEM_UNAVAILABLE;
  if (control.IsFocusable() && control.IsEnabled()) state |= STATE_SYSTEM_FOCUSABLE;
  if (control.IsFocused()) state |= STATE_SYSTEM_FOCUSED;
  if (const auto* option = dynamic_cast<const COption*>(&control); option && option->IsSelected()) {
    state |= STATE_SYSTEM_CHECKED;
  }
  if (control.AccessibleRole() == ROLE_SYSTEM_LINK) state |= STATE_SYSTEM_LINKED;
  return state;
}

std::wstring AccessibleDefaultAction(const CControl& control) {
  switch (control.AccessibleRole()) {
    case ROLE_SYSTEM_PUSHBUTTON:
      return L"按下";
    case ROLE_SYSTEM_LINK:
      return L"跳转";
    case ROLE_SYSTEM_RADIOBUTTON:
      return L"选择";
    case ROLE_SYSTEM_CHECKBUTTON: {
      const auto* option = dynamic_cast<const COption*>(&control);
      // The word names what the press will do, not the present state: a selected box offers to
      // clear.
      return option && option->IsSelected() ? L"清除" : L"选中";
    }
    case ROLE_SYSTEM_TEXT:
      return L"聚焦";
    default:
      return L"";
  }
}

void DoAccessibleDefaultAction(CControl& control) {
  // Text controls have an action name too, so they must be caught before the branch below, which
  // would activate them instead.
  if (control.AccessibleRole() == ROLE_SYSTEM_TEXT) {
    control.SetFocus();
  } else if (!AccessibleDefaultAction(control).empty()) {
    control.Activate();
  }
}

}  // namespace klp::ui
