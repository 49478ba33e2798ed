// What assistive tools learn about the controls of a kit window: which ones
// they are shown (the visible controls with a role, in the layout's order,
// so reading order and Tab order agree), and each one's name, value, state
// and default action.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Control.h"

namespace klp::ui {

// IAccessible's interface id. The one in this toolchain's import libraries
// is another interface's, so the kit names it itself.
extern const IID kIAccessibleId;

std::vector<CControl*> AccessibleChildren(CControl* root);
// The control's place among them counted from 1 (its MSAA child id); 0 when
// it is not among them.
long AccessibleChildId(CControl* root, const CControl* control);

// The layout's name for it, else its text (an edit box's text is its value),
// else its tooltip.
std::wstring AccessibleName(const CControl& control);
// An edit box's text, a progress bar's percentage; empty for the rest.
std::wstring AccessibleValue(const CControl& control);
long AccessibleState(const CControl& control);
// What the default action does, as a screen reader announces it; empty for
// controls that have none.
std::wstring AccessibleDefaultAction(const CControl& control);
// Presses a button, toggles a check box, puts the caret into an edit box.
void DoAccessibleDefaultAction(CControl& control);

}  // namespace klp::ui
