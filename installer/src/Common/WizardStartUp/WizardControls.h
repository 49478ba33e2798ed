// What the install and uninstall wizards share when they set up their
// windows: binding named controls of the layout, and the window icons from
// the program's resources.
#pragma once

#include <windows.h>

#include <string>

#include "PaintManager.h"
#include "WinHandles.h"

namespace klp {

// Binds one control: looked up by name in `scope` (the whole tree when
// null), checked for its class; a missing or mistyped control is reported
// to the user and left null.
void ReportMissingControl(const wchar_t* fieldName);

template <class T>
void Bind(T*& field, ui::CPaintManager& manager, ui::CControl* scope, const wchar_t* name, const wchar_t* fieldName) {
  ui::CControl* found = scope ? ui::CPaintManager::FindSubControl(scope, name) : manager.FindControl(name);
  field = dynamic_cast<T*>(found);
  if (!field) ReportMissingControl(fieldName);
}

// The window icons (CUSTOM 256, the old icon, or 257) as the title bar and
// the task switcher want them.
class WizardIcons {
 public:
  void Apply(HWND window, bool oldIcon);

 private:
  // Held while the window shows them: WM_SETICON does not take ownership.
  UniqueIcon big_, small_;
};

}  // namespace klp
