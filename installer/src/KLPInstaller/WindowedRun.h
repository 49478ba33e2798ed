// The installer's windowed run: the offer information first, then the
// wizard (WizardStartUp.h).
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
