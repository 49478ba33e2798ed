// Drawing primitives of the controls: colours, images from image
// descriptions, and text through GDI+.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <string>

#include "Attributes.h"
#include "SkinResources.h"

namespace klp::ui {

void FillColor(Gdiplus::Graphics& g, const RECT& rc, Argb color);
void DrawBorder(Gdiplus::Graphics& g, const RECT& rc, Argb color, int width);

// Draws an image description ("file='..' source='..' dest='..' fade='..'" or a
// bare path) into the control rectangle `rc` (device pixels) of a window at
// `scalePercent`. source is in units of the base image, dest relative to the
// control in layout units. A `tint` paints every pixel in that colour,
// keeping only the image's shape (its alpha). False when the image is
// missing.
bool DrawImageDescription(Gdiplus::Graphics& g, const std::wstring& description, const RECT& rc, int scalePercent,
                          Argb tint = 0);
// Draws `image` (or the part `source`, in layout units) stretched into `dest`.
void DrawImage(Gdiplus::Graphics& g, const Image& image, const RECT& dest, const RECT* source = nullptr,
               BYTE alpha = 255, Argb tint = 0);

// `format` takes DT_LEFT/DT_CENTER/DT_RIGHT, DT_TOP/DT_VCENTER/DT_BOTTOM,
// DT_SINGLELINE and DT_END_ELLIPSIS.
void DrawString(Gdiplus::Graphics& g, const std::wstring& text, const RECT& rc, Gdiplus::Font* font, Argb color,
                UINT format);
// Width and height of one line of text in pixels.
SIZE MeasureString(const std::wstring& text, Gdiplus::Font* font);

inline int RectWidth(const RECT& rc) { return rc.right - rc.left; }
inline int RectHeight(const RECT& rc) { return rc.bottom - rc.top; }

}  // namespace klp::ui
