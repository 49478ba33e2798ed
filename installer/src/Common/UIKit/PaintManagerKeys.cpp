// The keyboard of a kit window: Tab and Shift+Tab move the focus through the
// controls that take input, in the layout's order; Space and Return press the
// focused button; Return elsewhere presses the view's default button and
// Escape its cancel button; the focused control carries a visible mark.
#include <algorithm>

#include "Button.h"
#include "HighContrast.h"
#include "PaintManager.h"
#include "Render.h"
#include "RichEdit.h"

namespace klp::ui {

bool CPaintManager::OnKeyDown(WPARAM key) {
  if (key == VK_TAB) {
    MoveFocus(GetKeyState(VK_SHIFT) >= 0);
    return true;
  }
  if (key == VK_ESCAPE) return PressKeyButton(true);
  // Return belongs to the focused button; anywhere else it is the view's.
  if (key == VK_RETURN && !dynamic_cast<CButton*>(focus_)) return PressKeyButton(false);
  if (!focus_) return false;
  SendEvent(focus_, UIEvent::KeyDown, {0, 0}, key);
  return true;
}

bool CPaintManager::PressKeyButton(bool cancel) {
  if (!root_) return false;
  CButton* found = nullptr;
  root_->ForEach([&found, cancel](CControl* c) {
    auto* button = dynamic_cast<CButton*>(c);
    if (found || !button || !button->IsVisible() || !button->IsEnabled()) return;
    if (cancel ? button->IsCancel() : button->IsDefault()) found = button;
  });
  // The click may end the window: nothing of this manager is used after it.
  return found && found->Activate();
}

void CPaintManager::MoveFocus(bool forward) {
  if (!root_) return;
  std::vector<CControl*> order;
  root_->ForEach([&order](CControl* c) {
    if (c->IsFocusable() && c->IsVisible() && c->IsEnabled()) order.push_back(c);
  });
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), focus_);
  size_t index = 0;
  if (it != order.end()) {
    const size_t at = static_cast<size_t>(it - order.begin());
    index = forward ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
  } else if (!forward) {
    index = order.size() - 1;
  }
  SetFocus(order[index]);
}

void CPaintManager::PaintFocusMark(Gdiplus::Graphics& g) {
  if (!focus_ || !focus_->IsVisible()) return;
  RECT rc = focus_->GetPos();
  InflateRect(&rc, Scale(3), Scale(3));
  const Argb color = highContrast_ ? SystemColor(COLOR_WINDOWTEXT) : 0xFF333333u;
  Gdiplus::Pen pen(Gdiplus::Color(color), static_cast<Gdiplus::REAL>(std::max(1, Scale(1))));
  pen.SetDashStyle(Gdiplus::DashStyleDot);
  g.DrawRectangle(&pen, static_cast<INT>(rc.left), static_cast<INT>(rc.top), RectWidth(rc) - 1, RectHeight(rc) - 1);
}

bool CPaintManager::TranslateMessage(const MSG* msg) {
  if (msg->message != WM_KEYDOWN ||
      (msg->wParam != VK_TAB && msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE)) {
    return false;
  }
  for (CPaintManager* manager : All()) {
    for (CRichEdit* edit : manager->edits_) {
      if (edit->GetEditWindow() != msg->hwnd) continue;
      // The box is single-line: Return and Escape act on the view, as they
      // do anywhere else in the window.
      manager->OnKeyDown(msg->wParam);
      return true;
    }
  }
  return false;
}

}  // namespace klp::ui
