// The kit's process-wide operations: the skin package, the message loop and
// the shutdown; and the DPI helpers the windows share.
#pragma once

#include <windows.h>

#include <string>

namespace klp::ui {

// Hands the package bytes (a zip) to the kit, which copies them.
bool SetSkinFromMemory(const void* data, size_t size, const std::wstring& password);

// GetMessage, the kit's pre-translation, TranslateMessage, DispatchMessage
// until WM_QUIT; an exception while one message is dispatched is dropped.
// Returns the quit code.
int MessageLoop();
// Frees the package and the decoded images.
void Shutdown();

// The DPI of the monitor that holds `window` (the primary monitor when none
// does): its effective DPI, or the screen's logical DPI on systems without
// the per-monitor query.
int WindowDpi(HWND window);
// Down to the nearest of 96, 120, 144, 168, 192; below 96 kept, above 192
// gives 192.
int RoundDownDpi(int dpi);

}  // namespace klp::ui
