/*
 * Turns the controls' colours, skin image descriptions and text into GDI+ calls.
 * DrawImageDescription splits a description string, fetches the image for the window's scale,
 * works out target, fade and source part, and leaves the drawing to DrawImage, which does the
 * stretching and recolouring. MeasureString gives the size a control needs for text that
 * DrawString later puts out. A colour of 0 means nothing to draw for fills, borders and text, and
 * no tint for images.
 */
#include "Render.h"

#include <cmath>

#include "GdiHandles.h"

namespace klp::ui {
namespace {

Gdiplus::Color ToColor(Argb argb) { return Gdiplus::Color(argb); }

// DT_LEFT and DT_TOP are zero and cannot be tested as bits, so they are what remains when no other
// alignment flag is set. When both are given, DT_CENTER wins over DT_RIGHT and DT_VCENTER over
// DT_BOTTOM.
void ApplyFormat(UINT format, Gdiplus::StringFormat& f) {
  if (format & DT_SINGLELINE) f.SetFormatFlags(f.GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap);
  f.SetAlignment((format & DT_CENTER)  ? Gdiplus::StringAlignmentCenter
                 : (format & DT_RIGHT) ? Gdiplus::StringAlignmentFar
                                       : Gdiplus::StringAlignmentNear);
  f.SetLineAlignment((format & DT_VCENTER)  ? Gdiplus::StringAlignmentCenter
                     : (format & DT_BOTTOM) ? Gdiplus::StringAlignmentFar
                                            : Gdiplus::StringAlignmentNear);
  f.SetTrimming((format & DT_END_ELLIPSIS) ? Gdiplus::StringTrimmingEllipsisCharacter : Gdiplus::StringTrimmingNone);
}

}  // namespace

void FillColor(Gdiplus::Graphics& g, const RECT& rc, Argb color) {
  // Just the value 0 counts as unset; opaque black is 0xFF000000 and is drawn.
  if (!color) return;
  Gdiplus::SolidBrush brush(ToColor(color));
  g.FillRectangle(&brush, static_cast<INT>(rc.left), static_cast<INT>(rc.top), RectWidth(rc), RectHeight(rc));
}

void DrawBorder(Gdiplus::Graphics& g, const RECT& rc, Argb color, int width) {
  if (!color || width <= 0) return;
  Gdiplus::Pen pen(ToColor(color), static_cast<Gdiplus::REAL>(width));
  // Inset keeps a thick border inside the rectangle instead of letting half of it spill over the
  // edge.
  pen.SetAlignment(Gdiplus::PenAlignmentInset);
  // GDI+ outlines include the far edge: with a one-pixel pen, a rectangle from 0 to 10 needs width
  // 9 to cover pixels 0 to 9.
  g.DrawRectangle(&pen, static_cast<INT>(rc.left), static_cast<INT>(rc.top), RectWidth(rc) - 1, RectHeight(rc) - 1);
}

void DrawImage(Gdiplus::Graphics& g, const Image& image, const RECT& dest, const RECT* source, BYTE alpha,
               Argb tint) {
  if (!image) return;
  Gdiplus::REAL sx = 0, sy = 0, sw = static_cast<Gdiplus::REAL>(image.Width()),
                sh = static_cast<Gdiplus::REAL>(image.Height());
  // Source units become bitmap pixels through pixelsPerUnit. The edges are rounded, not the width,
  // so adjoining parts meet without gap or overlap: at 1.5, units 0 to 3 give pixels 0 to 5 and
  // units 3 to 6 give pixels 5 to 9.
  if (source) {
    const double k = image.pixelsPerUnit;
    sx = static_cast<Gdiplus::REAL>(std::lround(source->left * k));
    sy = static_cast<Gdiplus::REAL>(std::lround(source->top * k));
    sw = static_cast<Gdiplus::REAL>(std::lround(source->right * k)) - sx;
    sh = static_cast<Gdiplus::REAL>(std::lround(source->bottom * k)) - sy;
  }
  if (sw <= 0 || sh <= 0 || RectWidth(dest) <= 0 || RectHeight(dest) <= 0) return;
  Gdiplus::ImageAttributes attributes;
  // Clamping keeps neighbouring sprite states out of a stretched edge.
  attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  // The tint's own alpha byte is not used, but it has to be nonzero for black, since a tint of 0
  // means none.
  if (tint) {
    // Colour channels from the tint alone; alpha scaled as a fade would.
    const float r = ((tint >> 16) & 0xFF) / 255.0f, gr = ((tint >> 8) & 0xFF) / 255.0f, b = (tint & 0xFF) / 255.0f;
    // GDI+ multiplies the row (r, g, b, a, 1) by this matrix. The three zero rows drop the image's
    // colours, the last row adds the tint, and the fourth scales alpha.
    Gdiplus::ColorMatrix paint = {{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
                                   {0, 0, 0, alpha / 255.0f, 0}, {r, gr, b, 0, 1}}};
    attributes.SetColorMatrix(&paint);
  } else if (alpha < 255) {
    Gdiplus::ColorMatrix fade = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0},
                                  {0, 0, 0, alpha / 255.0f, 0}, {0, 0, 0, 0, 1}}};
    attributes.SetColorMatrix(&fade);
  }
  const Gdiplus::Rect to(dest.left, dest.top, RectWidth(dest), RectHeight(dest));
  g.DrawImage(image.bitmap.get(), to, sx, sy, sw, sh, Gdiplus::UnitPixel, &attributes);
}

// True means that the image was found, even if an empty target or source part then leaves nothing
// to draw.
bool DrawImageDescription(Gdiplus::Graphics& g, const std::wstring& description, const RECT& rc, int scalePercent,
                          Argb tint) {
  if (description.empty()) return false;
  const auto parts = ParseImageDescription(description);
  const auto file = parts.find(L"file");
  if (file == parts.end()) return false;
  const Image image = CSkinResources::Instance().GetImage(file->second, scalePercent);
  if (!image) return false;
  RECT dest = rc;
  if (const auto d = parts.find(L"dest"); d != parts.end()) {
    // All four values are offsets from the control's top left corner, so right and bottom are
    // positions and not margins. At 150 percent with rc.left 10, a left of 4 and a right of 20
    // give 16 to 40.
    const Edges e = ParseEdges(d->second);
    dest = {rc.left + MulDiv(e.left, scalePercent, 100), rc.top + MulDiv(e.top, scalePercent, 100),
            rc.left + MulDiv(e.right, scalePercent, 100), rc.top + MulDiv(e.bottom, scalePercent, 100)};
  }
  BYTE alpha = 255;
  // 255 is opaque and 0 invisible; 128 leaves about half of the image's own alpha.
  if (const auto f = parts.find(L"fade"); f != parts.end()) alpha = static_cast<BYTE>(ParseInt(f->second));
  if (const auto s = parts.find(L"source"); s != parts.end()) {
    const Edges e = ParseEdges(s->second);
    const RECT source{e.left, e.top, e.right, e.bottom};
    DrawImage(g, image, dest, &source, alpha, tint);
  } else {
    DrawImage(g, image, dest, nullptr, alpha, tint);
  }
  return true;
}

void DrawString(Gdiplus::Graphics& g, const std::wstring& text, const RECT& rc, Gdiplus::Font* font, Argb color,
                UINT format) {
  if (text.empty() || !font || !color) return;
  Gdiplus::SolidBrush brush(ToColor(color));
  // Without clipping, glyph parts that reach past the box still show.
  Gdiplus::StringFormat f(Gdiplus::StringFormatFlagsNoClip);
  ApplyFormat(format, f);
  const Gdiplus::RectF box(static_cast<Gdiplus::REAL>(rc.left), static_cast<Gdiplus::REAL>(rc.top),
                           static_cast<Gdiplus::REAL>(RectWidth(rc)), static_cast<Gdiplus::REAL>(RectHeight(rc)));
  g.DrawString(text.c_str(), static_cast<INT>(text.size()), font, box, &f, &brush);
}

SIZE MeasureString(const std::wstring& text, Gdiplus::Font* font) {
  if (text.empty() || !font) return {0, 0};
  WindowDC screen(nullptr);
  Gdiplus::Graphics g(screen.get());
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  Gdiplus::RectF bounds;
  // The same format as DrawString uses, so fitted controls hold their text.
  Gdiplus::StringFormat f(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  // The room is far larger than a line of text needs, so the result is the text's natural size and
  // not that of a box it was fitted into.
  const Gdiplus::RectF room(0, 0, 100000, 10000);
  g.MeasureString(text.c_str(), static_cast<INT>(text.size()), font, room, &f, &bounds);
  // Fractions are rounded up and the width gets one spare pixel: 41.2 by 15.3 becomes 43 by 16.
  return {static_cast<LONG>(std::ceil(bounds.Width)) + 1, static_cast<LONG>(std::ceil(bounds.Height))};
}

}  // namespace klp::ui
