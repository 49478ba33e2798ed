/*
 * Holds the state shared by all controls and the default way to place, paint and query one.
 * Attributes fill the fields in layout units, and Scale converts them when sizes are estimated or
 * parts are drawn. Setters store a value and then ask the manager for a repaint, a new layout or
 * an accessibility event, while DoPaint calls the virtual painting steps that subclasses replace.
 * Without a manager, the requests do nothing and scaling stays at 100 %.
 */
#include "Control.h"

#include <oleacc.h>

#include "PaintManager.h"
#include "Render.h"

namespace klp::ui {
namespace {

// The roles a layout may give a control in place of its class's own.
int ParseRole(const std::wstring& value) {
  if (value == L"link") return ROLE_SYSTEM_LINK;
  if (value == L"graphic") return ROLE_SYSTEM_GRAPHIC;
  if (value == L"text") return ROLE_SYSTEM_STATICTEXT;
  if (value == L"button") return ROLE_SYSTEM_PUSHBUTTON;
  // With 0, AccessibleRole falls back to the class's DefaultRole.
  return 0;
}

}  // namespace

CControl::CControl() = default;

CControl::~CControl() {
  // The manager is told while the object still exists, as it deals in raw control pointers such as
  // the focus.
  if (manager_) manager_->ForgetControl(this);
}

void CControl::SetManager(CPaintManager* manager, CControl* parent) {
  manager_ = manager;
  parent_ = parent;
}

// An empty name never matches, or a search for one would return the first unnamed control.
CControl* CControl::FindControl(const std::wstring& name) { return name_ == name && !name.empty() ? this : nullptr; }

CControl* CControl::FindControlAt(POINT pt) { return visible_ && PtInRect(&rect_, pt) ? this : nullptr; }

void CControl::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"name") name_ = value;
  else if (name == L"text") SetText(value);
  else if (name == L"tooltip") toolTip_ = value;
  else if (name == L"accname") accName_ = value;
  else if (name == L"accrole") accRole_ = ParseRole(value);
  else if (name == L"visible") visible_ = ParseBool(value);
  else if (name == L"enabled") enabled_ = ParseBool(value);
  else if (name == L"float") float_ = ParseBool(value);
  else if (name == L"pos") floatPos_ = ParseEdges(value);
  else if (name == L"padding") padding_ = ParseEdges(value);
  else if (name == L"width") fixedWidth_ = ParseInt(value);
  else if (name == L"height") fixedHeight_ = ParseInt(value);
  else if (name == L"bkcolor") bkColor_ = ParseColor(value);
  else if (name == L"bkimage") bkImage_ = value;
  else if (name == L"textcolor") textColor_ = ParseColor(value);
  else if (name == L"disabledtextcolor") disabledTextColor_ = ParseColor(value);
  else if (name == L"bordercolor") borderColor_ = ParseColor(value);
  else if (name == L"bordersize") borderSize_ = ParseInt(value);
  else if (name == L"font") font_ = ParseInt(value);
  else if (name == L"textpadding") textPadding_ = ParseEdges(value);
  else if (name == L"align" || name == L"valign") {
    // Horizontal and vertical alignment may come in one attribute or two.
    if (value.find(L"left") != std::wstring::npos) textStyle_ = (textStyle_ & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
    if (value.find(L"center") != std::wstring::npos && value != L"vcenter")
      textStyle_ = (textStyle_ & ~(DT_LEFT | DT_RIGHT)) | DT_CENTER;
    if (value.find(L"right") != std::wstring::npos) textStyle_ = (textStyle_ & ~(DT_LEFT | DT_CENTER)) | DT_RIGHT;
    // DT_TOP is 0, so clearing the other two vertical flags is what selects it; the same holds for
    // DT_LEFT among the horizontal ones.
    if (value.find(L"top") != std::wstring::npos) textStyle_ = (textStyle_ & ~(DT_BOTTOM | DT_VCENTER)) | DT_TOP;
    if (value.find(L"vcenter") != std::wstring::npos) textStyle_ = (textStyle_ & ~(DT_TOP | DT_BOTTOM)) | DT_VCENTER;
    if (value.find(L"bottom") != std::wstring::npos) textStyle_ = (textStyle_ & ~(DT_TOP | DT_VCENTER)) | DT_BOTTOM;
  } else if (name == L"endellipsis") {
    textStyle_ = ParseBool(value) ? (textStyle_ | DT_END_ELLIPSIS) : (textStyle_ & ~DT_END_ELLIPSIS);
  }
  // Unknown attributes are ignored, as the layouts carry some for other kits.
}

void CControl::SetText(const std::wstring& text) {
  // Setting the same text again causes neither a repaint nor an accessibility event.
  if (text_ == text) return;
  text_ = text;
  Invalidate();
  NotifyAccessible(EVENT_OBJECT_NAMECHANGE);
}

bool CControl::IsVisible() const {
  // One hidden ancestor is enough to hide this control, whatever its own flag says.
  for (const CControl* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void CControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (manager_) {
    // A control that holds the focus gives it up on being hidden, so that keys do not go on to
    // something the user cannot see.
    if (!visible && IsFocused()) manager_->SetFocus(nullptr);
    // Layout skips hidden children, so a change of the flag can move the siblings and needs a new
    // layout, not just a repaint of this rectangle.
    manager_->NeedUpdate();
    manager_->AccessibleTreeChanged();
  }
}

void CControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
  NotifyAccessible(EVENT_OBJECT_STATECHANGE);
}

bool CControl::IsFocused() const { return manager_ && manager_->GetFocus() == this; }

void CControl::SetFocus() {
  if (manager_) manager_->SetFocus(this);
}

void CControl::SetBkColor(Argb color) {
  bkColor_ = color;
  Invalidate();
}

void CControl::SetBkImage(const std::wstring& description) {
  bkImage_ = description;
  // PaintBkImage prefers the bitmap, so one left here would cover up the new description.
  bkBitmap_.reset();
  Invalidate();
}

void CControl::SetBkBitmap(std::shared_ptr<Gdiplus::Bitmap> bitmap) {
  // A null bitmap makes painting return to the image named in bkImage_.
  bkBitmap_ = std::move(bitmap);
  Invalidate();
}

void CControl::SetTextColor(Argb color) {
  textColor_ = color;
  Invalidate();
}

SIZE CControl::EstimateSize(SIZE /*available*/) { return {Scale(fixedWidth_), Scale(fixedHeight_)}; }

void CControl::SetPos(const RECT& rc) {
  if (EqualRect(&rect_, &rc)) return;
  // The old rectangle is invalidated before the move and the new one after it; without the first
  // call the control's former image could stay on screen.
  Invalidate();
  rect_ = rc;
  Invalidate();
}

void CControl::DoPaint(Gdiplus::Graphics& g, const RECT& clip) {
  RECT overlap;
  if (!IntersectRect(&overlap, &clip, &rect_)) return;
  // High contrast replaces the whole sequence below, so a subclass must draw all it needs in
  // PaintContrast.
  if (HighContrast()) return PaintContrast(g);
  // Painted from back to front: each step may cover the ones before it, and the border comes last
  // so that no image hides it.
  PaintBkColor(g);
  PaintBkImage(g);
  PaintStatusImage(g);
  PaintText(g);
  PaintBorder(g);
}

void CControl::DoEvent(UIEvent& event) {}

// Here this is only a test; subclasses call it first and act when it returns true, as CButton does
// before sending "click".
bool CControl::Activate() { return IsVisible() && enabled_; }

bool CControl::SetTimer(UINT id, UINT elapseMs) { return manager_ && manager_->SetTimer(this, id, elapseMs); }

void CControl::KillTimer(UINT id) {
  if (manager_) manager_->KillTimer(this, id);
}

void CControl::Invalidate() {
  if (manager_ && visible_) manager_->Invalidate(rect_);
}

void CControl::NeedParentUpdate() {
  if (manager_) manager_->NeedUpdate();
}

// An accessible name alone brings a plain control into the accessible tree, as a graphic.
int CControl::DefaultRole() const { return accName_.empty() ? 0 : ROLE_SYSTEM_GRAPHIC; }

void CControl::NotifyAccessible(DWORD event) {
  if (manager_) manager_->NotifyAccessible(event, this);
}

bool CControl::HighContrast() const { return manager_ && manager_->IsHighContrast(); }

int CControl::Scale(int value) const { return manager_ ? manager_->Scale(value) : value; }

int CControl::ScalePercent() const { return manager_ ? manager_->ScalePercent() : 100; }

// Null without a manager, since the font table belongs to it.
Gdiplus::Font* CControl::Font(int id) const { return manager_ ? manager_->Fonts().GdiplusFont(id, ScalePercent()) : nullptr; }

RECT CControl::TextRect() const {
  // A control from 100 to 200 with a left and right text padding of 8 at 150 % has its text
  // between 112 and 188.
  return {rect_.left + Scale(textPadding_.left), rect_.top + Scale(textPadding_.top),
          rect_.right - Scale(textPadding_.right), rect_.bottom - Scale(textPadding_.bottom)};
}

bool CControl::DrawImage(Gdiplus::Graphics& g, const std::wstring& description) {
  return DrawImageDescription(g, description, rect_, ScalePercent());
}

void CControl::PaintBkColor(Gdiplus::Graphics& g) { FillColor(g, rect_, bkColor_); }

void CControl::PaintBkImage(Gdiplus::Graphics& g) {
  // A bitmap set by the caller takes the place of the described image. The call is fully qualified
  // because the member DrawImage hides the free function of that name.
  if (bkBitmap_) {
    ::klp::ui::DrawImage(g, Image{bkBitmap_, 1.0}, rect_);
    return;
  }
  DrawImage(g, bkImage_);
}

void CControl::PaintBorder(Gdiplus::Graphics& g) { DrawBorder(g, rect_, borderColor_, Scale(borderSize_)); }

}  // namespace klp::ui
