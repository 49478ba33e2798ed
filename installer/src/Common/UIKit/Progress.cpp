#include "Progress.h"

#include <oleacc.h>

#include "Render.h"

namespace klp::ui {

void CProgress::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"foreimage") foreImage_ = value;
  else if (name == L"min") min_ = ParseInt(value);
  else if (name == L"max") max_ = ParseInt(value);
  else if (name == L"value") value_ = ParseInt(value);
  else CLabel::SetAttribute(name, value);
}

void CProgress::SetValue(int value) {
  if (value < min_ || value > max_ || value == value_) return;
  value_ = value;
  Invalidate();
  NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
}

int CProgress::DefaultRole() const { return ROLE_SYSTEM_PROGRESSBAR; }

void CProgress::PaintStatusImage(Gdiplus::Graphics& g) {
  if (max_ <= min_ || foreImage_.empty()) return;
  const int width = MulDiv(RectWidth(rect_), value_ - min_, max_ - min_);
  if (width <= 0) return;
  // The fill is the fore image drawn over the whole bar and clipped to the
  // share, so its rounded ends and gradient stay where they belong.
  const Gdiplus::Rect clip(rect_.left, rect_.top, width, RectHeight(rect_));
  Gdiplus::GraphicsState state = g.Save();
  g.SetClip(clip, Gdiplus::CombineModeIntersect);
  DrawImage(g, foreImage_);
  g.Restore(state);
}

}  // namespace klp::ui
