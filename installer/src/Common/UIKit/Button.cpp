/*
 * Turns the input routed to a button into hot and pushed flags, and a completed press into a
 * "click" notification. DoEvent changes the flags through SetHot and SetPushed, which repaint only
 * on a real change, and the painting overrides then pick font, text colour and image from them.
 * Mouse release and key press both end in Activate, so its visible and enabled test covers both.
 */
#include "Button.h"

#include <oleacc.h>

#include "PaintManager.h"

namespace klp::ui {

CButton::CButton() { textStyle_ = DT_CENTER | DT_VCENTER | DT_SINGLELINE; }

void CButton::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"normalimage") normalImage_ = value;
  else if (name == L"hotimage") hotImage_ = value;
  else if (name == L"pushedimage") pushedImage_ = value;
  else if (name == L"focusedimage") focusedImage_ = value;
  else if (name == L"disabledimage") disabledImage_ = value;
  else if (name == L"hotfont") hotFont_ = ParseInt(value);
  else if (name == L"hottextcolor") hotTextColor_ = ParseColor(value);
  else if (name == L"pushedtextcolor") pushedTextColor_ = ParseColor(value);
  else if (name == L"tabstop" || name == L"TabSuppot") tabStop_ = ParseBool(value);
  else if (name == L"default") default_ = ParseBool(value);
  else if (name == L"cancel") cancel_ = ParseBool(value);
  else CLabel::SetAttribute(name, value);
}

void CButton::SetHot(bool hot) {
  if (hot_ == hot) return;
  hot_ = hot;
  Invalidate();
}

void CButton::SetPushed(bool pushed) {
  if (pushed_ == pushed) return;
  pushed_ = pushed;
  Invalidate();
}

void CButton::DoEvent(UIEvent& event) {
  switch (event.type) {
    case UIEvent::MouseEnter:
      if (enabled_) SetHot(true);
      break;
    case UIEvent::MouseLeave:
      SetHot(false);
      break;
    case UIEvent::MouseMove:
      // While this button holds the capture, dragging off it lifts the pushed look and dragging
      // back restores it.
      if (manager_ && manager_->GetCapture() == this) SetPushed(PtInRect(&rect_, event.pt) != FALSE);
      break;
    case UIEvent::ButtonDown:
      if (enabled_) SetPushed(true);
      break;
    case UIEvent::ButtonUp: {
      // Read before SetPushed(false) clears pushed_, otherwise no release would count as a click.
      const bool click = pushed_ && PtInRect(&rect_, event.pt);
      SetPushed(false);
      if (click) Activate();
      break;
    }
    case UIEvent::KeyDown:
      if (event.key == VK_SPACE || event.key == VK_RETURN) Activate();
      break;
    case UIEvent::SetFocus:
    case UIEvent::KillFocus:
      Invalidate();
      break;
  }
}

bool CButton::Activate() {
  if (!CControl::Activate()) return false;
  if (manager_) manager_->SendNotify(this, L"click");
  return true;
}

int CButton::DefaultRole() const { return ROLE_SYSTEM_PUSHBUTTON; }

int CButton::CurrentFont() const { return hot_ && hotFont_ >= 0 ? hotFont_ : font_; }

Argb CButton::CurrentTextColor() const {
  // A colour of 0 is unset and falls through: a pushed, hot button without a pushed colour takes
  // the hot one.
  if (enabled_ && pushed_ && pushedTextColor_) return pushedTextColor_;
  if (enabled_ && hot_ && hotTextColor_) return hotTextColor_;
  return CLabel::CurrentTextColor();
}

void CButton::PaintStatusImage(Gdiplus::Graphics& g) {
  // When DrawImage returns false the next state is tried, so a pushed button without a pushed
  // image can still show its hot, focused or normal one.
  if (!enabled_ && DrawImage(g, disabledImage_)) return;
  if (enabled_ && pushed_ && DrawImage(g, pushedImage_)) return;
  if (enabled_ && hot_ && DrawImage(g, hotImage_)) return;
  if (IsFocused() && DrawImage(g, focusedImage_)) return;
  DrawImage(g, normalImage_);
}

}  // namespace klp::ui
