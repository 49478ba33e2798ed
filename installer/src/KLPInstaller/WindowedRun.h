// The windowed run of the start-up: the offer information, DPI awareness,
// the skin package handed to the UI kit, the wizard and the kit's message
// loop.
#pragma once

#include <windows.h>

#include <memory>

namespace klp {

class CDlgInstall;

// Runs the wizard until its window is gone. False when the skin package
// resource is missing, cannot be locked or is empty (the wizard is then
// never shown). The wizard object is handed back for the caller to
// destroy last.
bool RunWindowed(HINSTANCE instance, std::unique_ptr<CDlgInstall>& wizard);

}  // namespace klp
