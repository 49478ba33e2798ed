// The installer's windowed run: the offer information first, then the
// wizard (WizardStartUp.h).
#pragma once

#include <windows.h>

namespace klp {

// Runs the wizard until its window is gone; nothing when the skin package
// resource is missing, cannot be locked or is empty.
void RunWindowed(HINSTANCE instance);

}  // namespace klp
