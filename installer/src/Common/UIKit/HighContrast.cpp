// The high-contrast look of every control: text and frames in the system's
// colours over the plain window background, where the layout would draw its
// images. Positions and sizes stay those of the layout. Pictures that carry
// content (the ones the layout names for assistive tools, and pictures
// handed over at run time) are still drawn.
#include "HighContrast.h"

#include <oleacc.h>

#include <algorithm>

#include "Button.h"
#include "Option.h"
#include "PaintManager.h"
#include "Progress.h"
#include "Render.h"
#include "RichEdit.h"

namespace klp::ui {

HighContrastQuery highContrastQuery = [] {
  HIGHCONTRASTW setting{};
  setting.cbSize = sizeof(setting);
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(setting), &setting, 0) &&
         (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
};

Argb SystemColor(int index) {
  const COLORREF c = GetSysColor(index);
  return 0xFF000000u | (static_cast<Argb>(GetRValue(c)) << 16) | (static_cast<Argb>(GetGValue(c)) << 8) | GetBValue(c);
}

void CPaintManager::ReadContrast() {
  // The colours may change without the switch (another high-contrast
  // theme), so the window is drawn again either way.
  highContrast_ = highContrastQuery();
  buffer_.reset();
  if (window_) InvalidateRect(window_, nullptr, TRUE);
  for (CRichEdit* edit : edits_) InvalidateRect(edit->GetEditWindow(), nullptr, TRUE);
}

void CControl::PaintContrast(Gdiplus::Graphics& g) {
  if (AccessibleRole() == ROLE_SYSTEM_GRAPHIC || bkBitmap_) PaintBkImage(g);
}

void CLabel::PaintContrast(Gdiplus::Graphics& g) {
  CControl::PaintContrast(g);
  const Argb color = SystemColor(enabled_ ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  DrawString(g, text_, TextRect(), Font(CurrentFont()), color, textStyle_);
}

void CButton::PaintContrast(Gdiplus::Graphics& g) {
  const bool lit = enabled_ && (hot_ || pushed_);
  if (AccessibleRole() == ROLE_SYSTEM_LINK) {
    const Argb color = SystemColor(enabled_ ? COLOR_HOTLIGHT : COLOR_GRAYTEXT);
    DrawString(g, text_, TextRect(), Font(CurrentFont()), color, textStyle_);
    return;
  }
  if (text_.empty()) {
    // An image-only button (close, minimise, the folder button) keeps its
    // symbol, drawn in the text colour.
    const Argb color = SystemColor(!enabled_ ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHT : COLOR_BTNTEXT);
    DrawImageDescription(g, normalImage_, rect_, ScalePercent(), color);
    return;
  }
  FillColor(g, rect_, SystemColor(lit ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  DrawBorder(g, rect_, SystemColor(enabled_ ? COLOR_BTNTEXT : COLOR_GRAYTEXT), std::max(1, Scale(1)));
  const Argb text = SystemColor(!enabled_ ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
  DrawString(g, text_, TextRect(), Font(CurrentFont()), text, textStyle_);
}

void COption::PaintContrast(Gdiplus::Graphics& g) {
  // The box where the skin draws its image: at the left, as high as the
  // text's line allows.
  const int side = std::min(Scale(12), static_cast<int>(RectHeight(rect_)));
  const int top = rect_.top + (RectHeight(rect_) - side) / 2;
  const RECT box{rect_.left, top, rect_.left + side, top + side};
  const Argb color = SystemColor(enabled_ ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  DrawBorder(g, box, color, std::max(1, Scale(1)));
  if (selected_) {
    Gdiplus::Pen pen(Gdiplus::Color(color), static_cast<Gdiplus::REAL>(std::max(2, Scale(2))));
    const Gdiplus::Point tick[] = {{box.left + side / 4, top + side / 2},
                                   {box.left + side * 5 / 12, top + side * 3 / 4},
                                   {box.left + side * 3 / 4, top + side / 4}};
    g.DrawLines(&pen, tick, 3);
  }
  DrawString(g, text_, TextRect(), Font(CurrentFont()), color, textStyle_);
}

void CRichEdit::PaintContrast(Gdiplus::Graphics& g) {
  DrawBorder(g, rect_, SystemColor(enabled_ ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT), std::max(1, Scale(1)));
}

void CProgress::PaintContrast(Gdiplus::Graphics& g) {
  DrawBorder(g, rect_, SystemColor(COLOR_WINDOWTEXT), 1);
  if (max_ <= min_) return;
  const int width = MulDiv(RectWidth(rect_), value_ - min_, max_ - min_);
  if (width > 0) FillColor(g, {rect_.left, rect_.top, rect_.left + width, rect_.bottom}, SystemColor(COLOR_HIGHLIGHT));
}

}  // namespace klp::ui
