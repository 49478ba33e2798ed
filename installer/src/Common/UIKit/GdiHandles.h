// Owners for the GDI objects and device contexts the kit creates, so that
// every early return and every exception gives them back. The objects
// (UniqueFont, UniqueBrush, UniqueBitmap) are the host's own handle owners.
#pragma once

#include <windows.h>

#include "WinHandles.h"

namespace klp::ui {

// A DC from CreateCompatibleDC, deleted with its owner.
using MemoryDC = UniqueResource<HDC, NullHandleTraits<HDC, DeleteDC>>;

// Selects an object into a DC for the life of the guard.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectGuard() { SelectObject(dc_, old_); }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// GetDC/ReleaseDC of a window (or the screen for a null window).
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

}  // namespace klp::ui
