// High contrast: whether Windows runs a high-contrast theme, and its colours
// in the kit's colour form.
#pragma once

#include <windows.h>

#include "Attributes.h"

namespace klp::ui {

// Asks the system (SPI_GETHIGHCONTRAST). Tests replace it: Wine answers
// "off" whatever is set, and refuses to switch the setting.
using HighContrastQuery = bool (*)();
extern HighContrastQuery highContrastQuery;

// GetSysColor as an opaque ARGB colour.
Argb SystemColor(int index);

}  // namespace klp::ui
