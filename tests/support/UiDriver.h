// Drives a kit window the way a person would, from the window's own thread:
// finds a control's rectangle by name, moves the mouse there and clicks,
// types into a text box, pumps messages until something holds, and takes a
// picture of the window for the screenshot tests.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "PaintManager.h"

namespace klp::test {

class UiDriver {
 public:
  UiDriver(HWND window, ui::CPaintManager& manager) : window_(window), manager_(manager) {}

  ui::CControl* Find(const std::wstring& name) const { return manager_.FindControl(name); }
  // The control's rectangle in client pixels; empty when there is none.
  RECT Rect(const std::wstring& name) const;
  // Mouse over the control's centre, button down and up there. False when
  // the control does not exist or is not laid out.
  bool Click(const std::wstring& name);
  void ClickAt(POINT pt);
  void Hover(POINT pt);
  // Characters as the keyboard sends them to the focused text box.
  void Type(HWND edit, const std::wstring& text);
  void Key(WPARAM key);

  // Dispatches messages (through the kit's pre-translation) until `done`
  // holds or the time is up. True when it held.
  static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
  static void Pump(DWORD ms) { PumpUntil([] { return false; }, ms); }

 private:
  HWND window_;
  ui::CPaintManager& manager_;
};

// The window's client area as the screen shows it, as a 32-bit bitmap.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, top-down rows
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Screenshot Capture(HWND window);
// The same read back from the screen: for a window of another process, which
// cannot be asked to draw into this one's device context. It must be
// uncovered.
Screenshot CaptureFromScreen(HWND window);
bool SavePng(const Screenshot& shot, const std::wstring& path);
bool LoadPng(const std::wstring& path, Screenshot& shot);
// Share of pixels whose colour differs in some channel by more than
// `channelTolerance`; 1.0 when the sizes differ.
double DifferentShare(const Screenshot& a, const Screenshot& b, int channelTolerance);
// Saves the picture as an artefact of the build (artifacts/<name>) and
// expects it to match tests/<referenceFolder>/reference/<name> within a
// tolerance (font rasterisation may differ by a few levels between Wine
// builds); without a reference the test fails and points at the artefact.
void ExpectLooksLikeReference(const Screenshot& shot, const std::wstring& referenceFolder, const std::wstring& name);

// Windows' "High Contrast Black" theme while it lives, for the kit windows
// of this process: the kit is told the setting is on (Wine answers "off"
// whatever is set, and refuses to switch it) and the system colours are
// the theme's. A window learns of it as from the system, by WM_SETTINGCHANGE
// (Announce). Everything is as before afterwards.
class HighContrastTheme {
 public:
  HighContrastTheme();
  ~HighContrastTheme();
  HighContrastTheme(const HighContrastTheme&) = delete;
  HighContrastTheme& operator=(const HighContrastTheme&) = delete;
  // Tells the window the setting changed.
  static void Announce(HWND window);

 private:
  std::vector<int> elements_;
  std::vector<COLORREF> saved_;
  bool (*savedQuery_)();
};

}  // namespace klp::test
