// What the installer's and the uninstaller's windowed runs share: DPI
// awareness, the skin package handed to the UI kit, the wizard's window and
// the kit's message loop.
#pragma once

#include <windows.h>

namespace klp {

namespace ui {
class CWindowBase;
}

// The wizards' window style: a visible popup, no frame to resize by. The
// caption it is made with the kit takes off again once the window exists
// (the layout draws its own); the system menu stays, so the taskbar's
// window menu still offers Close. The clipping styles keep the kit's
// painting off the text boxes' child windows.
constexpr DWORD kWizardWindowStyle =
    WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;

// DPI awareness and the skin package (resource CUSTOM 249) for the kit.
// False, after the trace lines, when the package resource is missing, cannot
// be locked or is empty.
bool PrepareWizardKit(HINSTANCE instance);

// Creates the wizard's window and runs the kit's message loop until the
// window is gone; then shuts the kit down.
void RunWizard(ui::CWindowBase& wizard);

}  // namespace klp
