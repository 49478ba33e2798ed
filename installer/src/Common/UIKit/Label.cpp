/*
 * Measures and draws one piece of text. With autoWidth_ on, a changed text asks the parent for a
 * new layout, and EstimateSize replaces the width with the measured one plus padding, so the
 * control follows its content.
 */
#include "Label.h"

#include <oleacc.h>

#include <algorithm>

#include "PaintManager.h"
#include "Render.h"

namespace klp::ui {

void CLabel::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"autocalcwidth") autoWidth_ = ParseBool(value);
  else CControl::SetAttribute(name, value);
}

void CLabel::SetText(const std::wstring& text) {
  if (text == text_) return;
  CControl::SetText(text);
  if (autoWidth_) NeedParentUpdate();
}

SIZE CLabel::EstimateSize(SIZE available) {
  SIZE size = CControl::EstimateSize(available);
  if (autoWidth_) {
    // Wide enough for the widest font the control shows (hot font included).
    const SIZE normal = MeasureString(text_, Font(font_));
    const SIZE current = MeasureText();
    size.cx = std::max(normal.cx, current.cx) + Scale(textPadding_.left + textPadding_.right);
  }
  return size;
}

SIZE CLabel::MeasureText() const { return MeasureString(text_, Font(CurrentFont())); }

int CLabel::DefaultRole() const { return text_.empty() ? CControl::DefaultRole() : ROLE_SYSTEM_STATICTEXT; }

// A colour of 0 counts as not set: a disabled label without its own disabled colour uses
// textColor_, and opaque black is the last resort.
Argb CLabel::CurrentTextColor() const {
  if (!enabled_ && disabledTextColor_) return disabledTextColor_;
  return textColor_ ? textColor_ : 0xFF000000u;
}

void CLabel::PaintText(Gdiplus::Graphics& g) {
  DrawString(g, text_, TextRect(), Font(CurrentFont()), CurrentTextColor(), textStyle_);
}

}  // namespace klp::ui
