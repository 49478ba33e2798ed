// The mouse in a kit window: the hot control, capture between button down
// and up, the tooltip of the control under the pointer, and which parts of
// the window drag it (the caption) or size it.
#include "PaintManager.h"

#include <commctrl.h>
#include <windowsx.h>

#include "Render.h"

namespace klp::ui {
namespace {

// The interactive control at a hit, or the hit itself when none is.
CControl* InteractiveAncestor(CControl* hit) {
  for (CControl* c = hit; c; c = c->GetParent()) {
    if (c->IsInteractive()) return c;
  }
  return nullptr;
}

CControl* ToolTipOwner(CControl* hit) {
  for (CControl* c = hit; c; c = c->GetParent()) {
    if (!c->GetToolTip().empty()) return c;
  }
  return nullptr;
}

}  // namespace

void CPaintManager::UpdateToolTip(CControl* control) {
  if (!toolTip_ || control == tipControl_) return;
  tipControl_ = control;
  TOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.hwnd = window_;
  info.uId = 1;
  SendMessageW(toolTip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  if (!control) return;
  std::wstring text = control->GetToolTip();
  info.uFlags = TTF_SUBCLASS;
  info.rect = control->GetPos();
  info.lpszText = text.data();
  info.hinst = GetModuleHandleW(nullptr);
  SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  SendMessageW(toolTip_, TTM_SETTIPBKCOLOR, RGB((tipBack_ >> 16) & 0xFF, (tipBack_ >> 8) & 0xFF, tipBack_ & 0xFF), 0);
  SendMessageW(toolTip_, TTM_SETTIPTEXTCOLOR, RGB((tipText_ >> 16) & 0xFF, (tipText_ >> 8) & 0xFF, tipText_ & 0xFF), 0);
}

void CPaintManager::OnMouseMove(POINT pt) {
  if (!mouseTracking_) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
    mouseTracking_ = TrackMouseEvent(&track) != FALSE;
  }
  CControl* hit = FindControlAt(pt);
  UpdateToolTip(ToolTipOwner(hit));
  CControl* newHot = InteractiveAncestor(hit);
  if (newHot != hot_) {
    CControl* old = hot_;
    hot_ = newHot;
    if (old) SendEvent(old, UIEvent::MouseLeave, pt);
    if (newHot) SendEvent(newHot, UIEvent::MouseEnter, pt);
  }
  if (capture_) SendEvent(capture_, UIEvent::MouseMove, pt);
}

void CPaintManager::OnButtonDown(POINT pt) {
  CControl* control = InteractiveAncestor(FindControlAt(pt));
  if (!control || !control->IsEnabled()) return;
  SetCapture(window_);
  capture_ = control;
  if (control->IsFocusable()) SetFocus(control);
  SendEvent(control, UIEvent::ButtonDown, pt);
}

void CPaintManager::OnButtonUp(POINT pt) {
  CControl* control = capture_;
  capture_ = nullptr;
  if (::GetCapture() == window_) ReleaseCapture();
  // The control may close the window from its click; nothing of it is
  // touched after this call.
  if (control) SendEvent(control, UIEvent::ButtonUp, pt);
}

LRESULT CPaintManager::HitTest(POINT screen) {
  POINT pt = screen;
  ScreenToClient(window_, &pt);
  RECT client;
  GetClientRect(window_, &client);
  if (!IsZoomed(window_)) {
    const bool left = pt.x < client.left + Scale(sizeBox_.left), right = pt.x >= client.right - Scale(sizeBox_.right);
    const bool top = pt.y < client.top + Scale(sizeBox_.top), bottom = pt.y >= client.bottom - Scale(sizeBox_.bottom);
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  const RECT caption{client.left + Scale(caption_.left), client.top + Scale(caption_.top),
                     client.right - Scale(caption_.right), client.top + Scale(caption_.bottom)};
  if (PtInRect(&caption, pt) && !InteractiveAncestor(FindControlAt(pt))) return HTCAPTION;
  return HTCLIENT;
}

}  // namespace klp::ui
