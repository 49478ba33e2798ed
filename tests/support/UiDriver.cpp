/*
 * Drives a window with mouse and key messages and compares its picture with a stored one. Mouse
 * input is sent, not posted, so the window has handled it when the call returns. Capture and
 * CaptureFromScreen share Paint, and ExpectLooksLikeReference joins saving, loading and comparing.
 * HighContrastTheme changes the system colours while it lives. GDI+ has to be started before the
 * PNG functions are used.
 */
#include "UiDriver.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "HighContrast.h"
#include "KitSession.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {
namespace {

LPARAM PointParam(POINT pt) { return MAKELPARAM(pt.x, pt.y); }

bool PngEncoder(CLSID& clsid) {
  UINT count = 0, bytes = 0;
  Gdiplus::GetImageEncodersSize(&count, &bytes);
  if (!bytes) return false;
  // Sized in bytes rather than by count, because the encoders' strings are stored behind the array
  // of structures.
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, bytes, codecs);
  for (UINT i = 0; i < count; ++i) {
    if (std::wstring(codecs[i].MimeType) == L"image/png") {
      clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

RECT UiDriver::Rect(const std::wstring& name) const {
  manager_.UpdateLayout();  // what a person sees is laid out
  ui::CControl* control = Find(name);
  return control ? control->GetPos() : RECT{0, 0, 0, 0};
}

bool UiDriver::Click(const std::wstring& name) {
  const RECT rc = Rect(name);
  // An unknown name gives an empty rectangle, as does a control without an area; neither can be
  // clicked.
  if (IsRectEmpty(&rc)) return false;
  ClickAt({(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
  return true;
}

void UiDriver::Hover(POINT pt) { SendMessageW(window_, WM_MOUSEMOVE, 0, PointParam(pt)); }

void UiDriver::ClickAt(POINT pt) {
  // A real pointer moves onto a control before it presses, so hover state is set up first.
  Hover(pt);
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(pt));
  // The press itself may close the window, and then there is nothing left to send the release to.
  if (IsWindow(window_)) SendMessageW(window_, WM_LBUTTONUP, 0, PointParam(pt));
}

void UiDriver::Type(HWND edit, const std::wstring& text) {
  // Characters go straight to the edit control one UTF-16 unit at a time, without key-down
  // messages, so shortcut handling is not exercised here.
  for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

void UiDriver::Key(WPARAM key) {
  // The key goes to the focused window of this thread, or to the driven window when there is none.
  // The paint manager sees it first, and a key it handles is not delivered again.
  MSG msg{GetFocus() ? GetFocus() : window_, WM_KEYDOWN, key, 1};
  if (ui::CPaintManager::TranslateMessage(&msg)) return;
  SendMessageW(msg.hwnd, WM_KEYDOWN, key, 1);
}

bool UiDriver::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The limit is checked only between rounds, after the queue has been emptied.
    if (GetTickCount() - start >= timeoutMs) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;  // the loop under test is ours
      if (ui::CPaintManager::TranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      // Asked after every message, so pumping stops as soon as the state is reached and later
      // messages stay queued.
      if (done()) return true;
    }
    // Sleeps until a message arrives or 10 ms pass, which avoids a busy loop and still notices a
    // condition that changes without any message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

namespace {

// A 32-bit top-down bitmap of the size, compatible with `dc`, that `draw`
// paints into; its pixels read back (opaque).
Screenshot Paint(HDC dc, int width, int height, const std::function<void(HDC)>& draw) {
  Screenshot shot;
  if (width <= 0 || height <= 0) return shot;
  shot.width = width;
  shot.height = height;
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the first row in memory the top one, as Screenshot and the PNG code
  // expect.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  draw(memory);
  // GDI may batch its drawing; the flush completes it before the pixels are read directly.
  GdiFlush();
  const auto* src = static_cast<const uint32_t*>(bits);
  shot.pixels.assign(src, src + static_cast<size_t>(width) * height);
  // GDI drawing does not maintain the alpha byte, so it is set here; otherwise a saved PNG could
  // come out transparent.
  for (auto& p : shot.pixels) p |= 0xFF000000u;
  // A bitmap cannot be deleted properly while it is selected into a device context, so the old one
  // goes back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return shot;
}

}  // namespace

Screenshot Capture(HWND window) {
  RECT rc;
  GetClientRect(window, &rc);
  // Finishes outstanding painting before the picture is taken.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  HDC windowDc = GetDC(window);
  Screenshot shot = Paint(windowDc, rc.right, rc.bottom, [&](HDC memory) {
    // The window's own drawing, then the child text boxes on top, as the
    // screen composes them.
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (!IsWindowVisible(child)) continue;
      RECT cr;
      GetWindowRect(child, &cr);
      // Converts both corners from screen to client coordinates of the window, treating the RECT
      // as two points.
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&cr), 2);
      // Moves the origin to the child's corner, because the child draws from its own (0, 0); it is
      // reset afterwards for the next child.
      SetViewportOrgEx(memory, cr.left, cr.top, nullptr);
      SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
      SetViewportOrgEx(memory, 0, 0, nullptr);
    }
  });
  ReleaseDC(window, windowDc);
  return shot;
}

Screenshot CaptureFromScreen(HWND window) {
  RECT rc;
  GetClientRect(window, &rc);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  HDC screen = GetDC(nullptr);
  Screenshot shot = Paint(screen, rc.right, rc.bottom, [&](HDC memory) {
    // Copies what the screen really shows, so anything covering the window is in the picture too.
    BitBlt(memory, 0, 0, rc.right, rc.bottom, screen, origin.x, origin.y, SRCCOPY);
  });
  ReleaseDC(nullptr, screen);
  return shot;
}

bool SavePng(const Screenshot& shot, const std::wstring& path) {
  CLSID png;
  if (shot.pixels.empty() || !PngEncoder(png)) return false;
  // The bitmap uses the shot's pixels in place, so the shot must outlive it. The cast is needed
  // for the constructor's signature; saving only reads. Four bytes a pixel make the stride 400 for
  // a width of 100.
  Gdiplus::Bitmap bitmap(shot.width, shot.height, shot.width * 4, PixelFormat32bppARGB,
                         reinterpret_cast<BYTE*>(const_cast<uint32_t*>(shot.pixels.data())));
  return bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

bool LoadPng(const std::wstring& path, Screenshot& shot) {
  Gdiplus::Bitmap bitmap(path.c_str());
  if (bitmap.GetLastStatus() != Gdiplus::Ok) return false;
  shot.width = static_cast<int>(bitmap.GetWidth());
  shot.height = static_cast<int>(bitmap.GetHeight());
  shot.pixels.assign(static_cast<size_t>(shot.width) * shot.height, 0);
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, shot.width, shot.height);
  data.Width = shot.width;
  data.Height = shot.height;
  data.Stride = shot.width * 4;
  data.PixelFormat = PixelFormat32bppARGB;
  data.Scan0 = shot.pixels.data();
  // With a user buffer, LockBits converts the picture to 32-bit ARGB straight into shot.pixels,
  // whatever format the file has.
  return bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                         &data) == Gdiplus::Ok &&
         bitmap.UnlockBits(&data) == Gdiplus::Ok;
}

double DifferentShare(const Screenshot& a, const Screenshot& b, int channelTolerance) {
  // Pictures of different size, or without pixels, count as entirely different.
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 1.0;
  size_t different = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    // Compares the three colour channels and skips alpha. A pixel counts once however many
    // channels differ, and with a tolerance of 48 a difference of 48 still passes while 49 does
    // not.
    for (int shift = 0; shift < 24; shift += 8) {
      const int ca = static_cast<int>((a.pixels[i] >> shift) & 0xFF), cb = static_cast<int>((b.pixels[i] >> shift) & 0xFF);
      if (std::abs(ca - cb) > channelTolerance) {
        ++different;
        break;
      }
    }
  }
  return static_cast<double>(different) / static_cast<double>(a.pixels.size());
}

void ExpectLooksLikeReference(const Screenshot& shot, const std::wstring& referenceFolder, const std::wstring& name) {
  ASSERT_FALSE(shot.pixels.empty());
  CreateDirectoryW((BuildDir() + L"\\artifacts").c_str(), nullptr);
  // Saved before the reference is looked up, so the picture is available even when there is no
  // reference yet.
  EXPECT_TRUE(SavePng(shot, BuildDir() + L"\\artifacts\\" + name));
  Screenshot reference;
  if (!LoadPng(SourceDir() + L"\\tests\\" + referenceFolder + L"\\reference\\" + name, reference)) {
    ADD_FAILURE() << "no reference picture; the artefact is in the build's artifacts folder";
    return;
  }
  const double share = DifferentShare(shot, reference, 48);
  // In a picture of 100 by 100 pixels, 199 differing pixels pass and 200 fail.
  EXPECT_LT(share, 0.02) << WideToUtf8(name) << " differs in " << share * 100 << " % of pixels";
}

HighContrastTheme::HighContrastTheme() : savedQuery_(ui::highContrastQuery) {
  const std::pair<int, COLORREF> theme[] = {
      {COLOR_WINDOW, RGB(0, 0, 0)},           {COLOR_WINDOWTEXT, RGB(255, 255, 255)},
      {COLOR_BTNFACE, RGB(0, 0, 0)},          {COLOR_BTNTEXT, RGB(255, 255, 255)},
      {COLOR_HIGHLIGHT, RGB(26, 235, 255)},   {COLOR_HIGHLIGHTTEXT, RGB(0, 0, 0)},
      {COLOR_HOTLIGHT, RGB(255, 255, 0)},     {COLOR_GRAYTEXT, RGB(63, 242, 63)},
  };
  std::vector<COLORREF> colors;
  for (const auto& [element, color] : theme) {
    elements_.push_back(element);
    // Saved in the same order as elements_, because the destructor passes both arrays to
    // SetSysColors side by side.
    saved_.push_back(GetSysColor(element));
    colors.push_back(color);
  }
  ui::highContrastQuery = [] { return true; };
  // Changes the colours for the whole desktop session, not just this process, so the object must
  // be destroyed for them to return.
  SetSysColors(static_cast<int>(elements_.size()), elements_.data(), colors.data());
}

HighContrastTheme::~HighContrastTheme() {
  ui::highContrastQuery = savedQuery_;
  SetSysColors(static_cast<int>(elements_.size()), elements_.data(), saved_.data());
}

void HighContrastTheme::Announce(HWND window) {
  // Tells the window about the setting as Windows would, then pumps for a moment so that messages
  // posted in response are handled too.
  SendMessageW(window, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  UiDriver::Pump(100);
}

}  // namespace klp::test
