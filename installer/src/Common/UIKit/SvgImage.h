// Draws the SVG subset of our own artwork through GDI+ with antialiasing:
// <svg> with width, height and viewBox; <g> with opacity and
// translate/scale transforms; <rect> (rx, ry), <circle>, <ellipse>, <line>,
// <polyline>, <polygon>, <path> (M L H V C S Q T Z, absolute and relative);
// fill and stroke as colours or linear gradients (<linearGradient> with
// <stop>s), fill-opacity, stroke-opacity, stroke-width, opacity, round caps
// and joins. Everything else is ignored.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

namespace klp::ui {

// Renders the document at `scale` times its own width and height into a new
// 32-bit ARGB bitmap; null when the text is not an SVG document.
std::unique_ptr<Gdiplus::Bitmap> RenderSvg(const std::string& document, double scale);

}  // namespace klp::ui
