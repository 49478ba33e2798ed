// What the installer's and the uninstaller's windowed runs share: DPI
// awareness, the skin package handed to the UI kit, the wizard's window and
// the kit's message loop.
#pragma once

#include <windows.h>

namespace klp {

namespace ui {
class CWindowBase;
}

// DPI awareness, the module instance and the skin package (resource CUSTOM
// 249) for the kit. False, after the trace lines, when the package resource
// is missing, cannot be locked or is empty.
bool PrepareWizardKit(HINSTANCE instance);

// Creates the wizard's window and runs the kit's message loop until the
// window is gone; then shuts the kit down.
void RunWizard(ui::CWindowBase& wizard);

}  // namespace klp
