/*
 * Connects one window to its control tree: messages enter MessageHandler and leave as painting,
 * control events or notifications. Layout is usually deferred: NeedUpdate sets a flag and
 * invalidates the window, and UpdateLayout places the controls before the next paint. Init has to
 * supply the window first, since layout, timers and message handling do nothing without it. The
 * manager owns the tree and also keeps raw pointers into it (focus, capture, hot and tooltip
 * control, timers, edits), which ReleaseRoot and ForgetControl clear.
 */
#include "PaintManager.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "AccessibleObject.h"
#include "HighContrast.h"
#include "Render.h"
#include "RichEdit.h"

namespace klp::ui {

// Every manager of the process, for the DPI change of all windows and the
// message loop's pre-translation. The kit's windows live on one thread.
std::vector<CPaintManager*>& CPaintManager::All() {
  // Created on first use, so a manager constructed during static initialisation finds it too.
  static std::vector<CPaintManager*> managers;
  return managers;
}

CPaintManager::CPaintManager() { All().push_back(this); }

CPaintManager::~CPaintManager() {
  auto& all = All();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  ReleaseRoot();
  // The tooltip is owned by the window, and Windows destroys owned windows with their owner, so
  // the handle may already be dead here.
  if (toolTip_ && IsWindow(toolTip_)) DestroyWindow(toolTip_);
}

void CPaintManager::Init(HWND window) {
  window_ = window;
  highContrast_ = highContrastQuery();
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0,
                             0, window, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// A null root is accepted and leaves the window without controls.
void CPaintManager::AttachRoot(std::unique_ptr<CControl> root) {
  ReleaseRoot();
  root_ = std::move(root);
  if (root_) root_->SetManager(this, nullptr);
  NeedUpdate();
}

void CPaintManager::ReleaseRoot() {
  DisconnectAccessible();
  for (const Timer& t : timers_) {
    if (window_) ::KillTimer(window_, t.windowTimer);
  }
  timers_.clear();
  // These are cleared before the tree is destroyed, so code that runs during the destruction finds
  // no pointer to a dying control.
  focus_ = capture_ = hot_ = tipControl_ = nullptr;
  root_.reset();
  edits_.clear();
}

CControl* CPaintManager::FindControl(const std::wstring& name) const {
  return root_ ? root_->FindControl(name) : nullptr;
}

CControl* CPaintManager::FindSubControl(CControl* parent, const std::wstring& name) {
  return parent ? parent->FindControl(name) : nullptr;
}

CControl* CPaintManager::FindControlAt(POINT pt) const { return root_ ? root_->FindControlAt(pt) : nullptr; }

void CPaintManager::SetDPI(int dpi) {
  if (dpi <= 0) return;
  // scale_ is a percentage of 96 DPI: 120 gives 125 and 144 gives 150.
  scale_ = MulDiv(dpi, 100, 96);
  buffer_.reset();
  NeedUpdate();
  if (window_ && initSize_.cx > 0 && initSize_.cy > 0) {
    SetWindowPos(window_, nullptr, 0, 0, Scale(initSize_.cx), Scale(initSize_.cy),
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }
  // Lays out now instead of at the next paint, so positions already match the new scale when this
  // returns.
  UpdateLayout();
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void CPaintManager::SetAllDPI(int dpi) {
  for (CPaintManager* manager : All()) manager->SetDPI(dpi);
}

void CPaintManager::AddNotifier(INotify* notifier) {
  if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) notifiers_.push_back(notifier);
}

void CPaintManager::RemoveNotifier(INotify* notifier) {
  notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), notifier), notifiers_.end());
}

void CPaintManager::SendNotify(CControl* sender, const std::wstring& type, WPARAM wParam, LPARAM lParam) {
  TNotify msg{type, sender, wParam, lParam};
  // A handler may add or remove notifiers; the copy keeps this loop valid.
  const std::vector<INotify*> notifiers = notifiers_;
  for (INotify* notifier : notifiers) notifier->Notify(msg);
}

// Ids are private to a control: two controls may both use id 1, because nextTimer_ gives each pair
// its own window timer. Setting a pair that already runs restarts its timer with the new interval.
bool CPaintManager::SetTimer(CControl* control, UINT id, UINT elapseMs) {
  if (!window_ || !control) return false;
  for (const Timer& t : timers_) {
    if (t.control == control && t.id == id) return ::SetTimer(window_, t.windowTimer, elapseMs, nullptr) != 0;
  }
  const UINT_PTR windowTimer = nextTimer_++;
  if (!::SetTimer(window_, windowTimer, elapseMs, nullptr)) return false;
  // Recorded only once the system timer runs, so a failure leaves no entry behind.
  timers_.push_back({control, id, windowTimer});
  return true;
}

void CPaintManager::KillTimer(CControl* control, UINT id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->control == control && it->id == id) {
      if (window_) ::KillTimer(window_, it->windowTimer);
      timers_.erase(it);
      return;
    }
  }
}

void CPaintManager::SetFocus(CControl* control) {
  if (focus_ == control) return;
  CControl* old = focus_;
  // Changed before the events go out, so the old control's KillFocus handler already sees the new
  // focus.
  focus_ = control;
  // The focus mark lies around the control, outside what it repaints.
  for (CControl* marked : {old, control}) {
    if (!marked) continue;
    RECT rc = marked->GetPos();
    InflateRect(&rc, Scale(4), Scale(4));
    Invalidate(rc);
  }
  if (old) SendEvent(old, UIEvent::KillFocus);
  if (control) {
    // Keys go to the window unless the control owns a system edit box.
    auto* edit = dynamic_cast<CRichEdit*>(control);
    if (!edit && window_ && ::GetFocus() != window_) ::SetFocus(window_);
    SendEvent(control, UIEvent::SetFocus);
    NotifyAccessible(EVENT_OBJECT_FOCUS, control);
  } else if (window_ && ::GetFocus() != window_ && IsChild(window_, ::GetFocus())) {
    ::SetFocus(window_);
  }
}

void CPaintManager::Invalidate(const RECT& rc) {
  if (window_ && !IsRectEmpty(&rc)) InvalidateRect(window_, &rc, FALSE);
}

void CPaintManager::NeedUpdate() {
  needUpdate_ = true;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void CPaintManager::UpdateLayout() {
  if (!needUpdate_ || !root_ || !window_) return;
  // Cleared before SetPos, so a control that asks for another layout while it is being placed
  // still gets one later.
  needUpdate_ = false;
  RECT client;
  GetClientRect(window_, &client);
  // With no client area the old positions stay; the WM_SIZE that brings the area back sets the
  // flag again.
  if (IsRectEmpty(&client)) return;
  root_->SetPos(client);
  for (CRichEdit* edit : edits_) edit->SyncWindow();
}

// Draws the clip rectangle into an off-screen bitmap as large as the client area, then copies just
// that rectangle to dc, so half-drawn states never show. The bitmap is kept between paints and
// made anew when the size differs or buffer_ was reset.
void CPaintManager::PaintTo(HDC dc, const RECT& clip) {
  UpdateLayout();
  RECT client;
  GetClientRect(window_, &client);
  const SIZE size{RectWidth(client), RectHeight(client)};
  if (size.cx <= 0 || size.cy <= 0) return;
  if (!buffer_ || size.cx != bufferSize_.cx || size.cy != bufferSize_.cy) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    buffer_.reset(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bufferSize_ = size;
    // Nothing is drawn this time, and the empty buffer_ makes the next paint try again.
    if (!buffer_) return;
  }
  MemoryDC memory(CreateCompatibleDC(dc));
  // Declared after memory and so destroyed before it: the bitmap must be out of the DC when the DC
  // is deleted.
  SelectGuard select(memory.get(), buffer_.get());
  {
    // The inner block destroys g before BitBlt, since GDI+ may hold back drawing until the
    // Graphics object is flushed or gone.
    Gdiplus::Graphics g(memory.get());
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetTextRenderingHint(static_cast<Gdiplus::TextRenderingHint>(textHint_));
    const Gdiplus::Rect region(clip.left, clip.top, RectWidth(clip), RectHeight(clip));
    g.SetClip(region);
    Gdiplus::SolidBrush back(Gdiplus::Color(highContrast_ ? SystemColor(COLOR_WINDOW) : 0xFFFFFFFFu));
    g.FillRectangle(&back, region);
    if (root_) root_->DoPaint(g, clip);
    // Comes after the controls so that they cannot cover it.
    PaintFocusMark(g);
  }
  BitBlt(dc, clip.left, clip.top, RectWidth(clip), RectHeight(clip), memory.get(), clip.left, clip.top, SRCCOPY);
}

void CPaintManager::SendEvent(CControl* control, UIEvent::Type type, POINT pt, WPARAM key) {
  UIEvent event{type, pt, key};
  control->DoEvent(event);
}

// True means that result holds the answer; false leaves the message to the caller, even where the
// case has done some work, as for WM_SIZE.
bool CPaintManager::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (!window_) return false;
  if (AccessibleMessage(msg, wParam, lParam, result)) return true;
  // Client coordinates for the mouse move and button messages, but screen coordinates for
  // WM_NCHITTEST.
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window_, &ps);
      if (!IsRectEmpty(&ps.rcPaint)) PaintTo(dc, ps.rcPaint);
      EndPaint(window_, &ps);
      result = 0;
      return true;
    }
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window_, &client);
      PaintTo(reinterpret_cast<HDC>(wParam), client);
      result = 0;
      return true;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased, because PaintTo fills it in the buffer; a separate erase
      // would flicker.
      result = 1;
      return true;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      ReadContrast();
      return false;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) NeedUpdate();
      return false;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // A minimum of zero counts as unset and leaves the system's value in place.
      if (minSize_.cx > 0) info->ptMinTrackSize.x = Scale(minSize_.cx);
      if (minSize_.cy > 0) info->ptMinTrackSize.y = Scale(minSize_.cy);
      return false;
    }
    case WM_NCHITTEST:
      result = HitTest(pt);
      return true;
    case WM_MOUSEMOVE:
      OnMouseMove(pt);
      result = 0;
      return true;
    case WM_MOUSELEAVE:
      // The system ends mouse tracking when it sends this message, so the flag has to drop with
      // it.
      mouseTracking_ = false;
      // While a control holds the capture, hot_ is kept even with the pointer outside the window.
      if (hot_ && !capture_) {
        CControl* old = hot_;
        hot_ = nullptr;
        SendEvent(old, UIEvent::MouseLeave);
      }
      UpdateToolTip(nullptr);
      result = 0;
      return true;
    case WM_LBUTTONDOWN:
    // In a window class with CS_DBLCLKS the second of two quick presses arrives under this message
    // instead, and it must count as a press too.
    case WM_LBUTTONDBLCLK:
      OnButtonDown(pt);
      result = 0;
      return true;
    case WM_LBUTTONUP:
      OnButtonUp(pt);
      result = 0;
      return true;
    case WM_CAPTURECHANGED:
      if (capture_ && reinterpret_cast<HWND>(lParam) != window_) {
        CControl* lost = capture_;
        // Another window, or none, has the capture now. The field is cleared before the control
        // gets its ButtonUp, whose point (-1, -1) lies outside the client area.
        capture_ = nullptr;
        SendEvent(lost, UIEvent::ButtonUp, {-1, -1});
      }
      return false;
    case WM_KEYDOWN:
      if (OnKeyDown(wParam)) {
        result = 0;
        return true;
      }
      return false;
    case WM_TIMER:
      for (const Timer& t : timers_) {
        if (t.windowTimer == wParam) {
          const Timer fired = t;  // the handler may stop timers
          SendNotify(fired.control, L"timer", fired.id);
          result = 0;
          // Leaves at once: the handler may have changed timers_, which would invalidate the
          // loop's iterators.
          return true;
        }
      }
      return false;
    case WM_CTLCOLOREDIT:
      for (CRichEdit* edit : edits_) {
        if (edit->GetEditWindow() == reinterpret_cast<HWND>(lParam)) {
          // The answer to this message is the brush for the edit box's background.
          result = reinterpret_cast<LRESULT>(edit->OnCtlColor(reinterpret_cast<HDC>(wParam)));
          return true;
        }
      }
      return false;
    case WM_COMMAND:
      for (CRichEdit* edit : edits_) {
        // A zero lParam comes from a menu or an accelerator and must not match an edit whose
        // window handle is still null.
        if (lParam && edit->GetEditWindow() == reinterpret_cast<HWND>(lParam)) {
          edit->OnCommand(HIWORD(wParam));
          result = 0;
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

void CPaintManager::RegisterEdit(CRichEdit* edit) {
  if (std::find(edits_.begin(), edits_.end(), edit) == edits_.end()) edits_.push_back(edit);
}

// Drops the references to one control while the rest of the tree lives on. The control is only
// compared by address, not called.
void CPaintManager::ForgetControl(CControl* control) {
  if (focus_ == control) focus_ = nullptr;
  if (capture_ == control) capture_ = nullptr;
  if (hot_ == control) hot_ = nullptr;
  if (tipControl_ == control) tipControl_ = nullptr;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->control == control) {
      // Without this the window would go on receiving WM_TIMER for an entry that no longer exists.
      if (window_) ::KillTimer(window_, it->windowTimer);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  edits_.erase(std::remove_if(edits_.begin(), edits_.end(),
                              [control](CRichEdit* e) { return static_cast<CControl*>(e) == control; }),
               edits_.end());
}

}  // namespace klp::ui
