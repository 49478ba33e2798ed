/*
 * Parses an SVG document with pugixml and paints its elements in document order into a new GDI+
 * bitmap. RenderSvg sizes the bitmap and sets a world transform, so the code after it works in
 * viewBox units. Renderer gathers the gradients of the whole tree first, then walks it: each
 * element's Style is resolved from its parent's, Shape turns the element into a GraphicsPath, and
 * Paint fills and strokes that path. PathReader is the number scanner shared by path data, point
 * lists, transforms and the viewBox. GDI+ must be running before RenderSvg is called.
 */
#include "SvgImage.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <map>
#include <vector>

#include "Attributes.h"

namespace klp::ui {
namespace {

using Gdiplus::PointF;

// The default line runs left to right. Unless userSpace is set, the end points are fractions of
// the painted shape's bounding box. A stop's opacity is already in its colour's alpha.
struct Gradient {
  float x1 = 0, y1 = 0, x2 = 1, y2 = 0;
  bool userSpace = false;
  std::vector<std::pair<float, Gdiplus::Color>> stops;
};

// Paint settings as they apply to one element after inheritance. The defaults are SVG's initial
// values: black fill, no stroke. Opacity holds the product of the element's own value and those of
// its ancestors.
struct Style {
  std::wstring fill = L"#000000";
  std::wstring stroke = L"none";
  float strokeWidth = 1;
  float opacity = 1, fillOpacity = 1, strokeOpacity = 1;
  bool roundCaps = false, roundJoins = false;
};

// Parsing stops at the first character that is not part of a number, so "24px" gives 24, and text
// without a number gives 0.
float Number(const wchar_t* text) { return text ? static_cast<float>(wcstod(text, nullptr)) : 0.f; }

// The fallback stands in for a missing attribute only; one that is present but not numeric gives
// 0.
float Attr(const pugi::xml_node& node, const wchar_t* name, float fallback = 0) {
  const pugi::xml_attribute a = node.attribute(name);
  return a ? Number(a.value()) : fallback;
}

const std::map<std::wstring, uint32_t>& NamedColours() {
  static const std::map<std::wstring, uint32_t> names = {
      {L"white", 0xFFFFFF}, {L"black", 0x000000}, {L"red", 0xFF0000}, {L"green", 0x008000}, {L"blue", 0x0000FF}};
  return names;
}

// A colour of the form #rgb, #rrggbb or a few names; false for none/url().
bool SolidColour(const std::wstring& text, uint32_t& rgb) {
  if (text.size() == 4 && text[0] == L'#') {
    const uint32_t v = wcstoul(text.c_str() + 1, nullptr, 16);
    // Multiplying by 17 doubles a hex digit: 0xF becomes 0xFF and 8 becomes 0x88, so #f80 is read
    // as FF8800.
    const uint32_t r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
    rgb = (r * 17) << 16 | (g * 17) << 8 | (b * 17);
    return true;
  }
  if (text.size() == 7 && text[0] == L'#') {
    rgb = wcstoul(text.c_str() + 1, nullptr, 16);
    return true;
  }
  const auto it = NamedColours().find(text);
  // On failure rgb keeps the caller's value, which CollectGradients relies on for its default
  // black.
  if (it == NamedColours().end()) return false;
  rgb = it->second;
  return true;
}

Gdiplus::Color WithAlpha(uint32_t rgb, float alpha) {
  // Rounded to the nearest step: an alpha of 0.5 gives 128.
  const int a = static_cast<int>(std::lround(std::clamp(alpha, 0.f, 1.f) * 255));
  return Gdiplus::Color(static_cast<BYTE>(a), (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Path data: a sequence of commands with numbers, as in the d attribute.
class PathReader {
 public:
  // Keeps the pointer without copying, so the text must outlive the reader.
  explicit PathReader(const wchar_t* d) : p_(d) {}
  // When a number follows where a letter could stand, the caller's command is left as it was, and
  // so the previous command repeats with new arguments.
  bool NextCommand(wchar_t& command) {
    Skip();
    if (!*p_) return false;
    if (iswalpha(*p_)) {
      command = *p_++;
      return true;
    }
    return HasNumber();  // repeated command
  }
  // Judges by the first character after the separators and does not consume the number.
  bool HasNumber() {
    Skip();
    return *p_ && (iswdigit(*p_) || *p_ == L'-' || *p_ == L'+' || *p_ == L'.');
  }
  float Next() {
    Skip();
    wchar_t* end = nullptr;
    // Numbers need no separator between them: in "10-5" the first call stops at the sign and
    // returns 10, the next returns -5.
    const float v = static_cast<float>(wcstod(p_, &end));
    if (end == p_) {
      ++p_;
      return 0;
    }
    p_ = end;
    return v;
  }

 private:
  void Skip() {
    while (*p_ && (iswspace(*p_) || *p_ == L',')) ++p_;
  }
  const wchar_t* p_;
};

void BuildPath(const wchar_t* d, Gdiplus::GraphicsPath& path) {
  PathReader reader(d);
  // current is the pen position, start is where Z returns to, and control is the last control
  // point, which S and T mirror.
  PointF current(0, 0), start(0, 0), control(0, 0);
  wchar_t command = L'M', previous = 0;
  while (reader.NextCommand(command)) {
    const bool rel = iswlower(command);
    const wchar_t op = static_cast<wchar_t>(towupper(command));
    const PointF base = rel ? current : PointF(0, 0);
    auto point = [&]() {
      const float x = reader.Next();
      const float y = reader.Next();
      return PointF(base.X + x, base.Y + y);
    };
    if (op == L'Z') {
      path.CloseFigure();
      // The pen goes back to the figure's first point, so a command after Z without a move starts
      // there. Recording Z as previous also stops a following S or T from mirroring an old control
      // point.
      current = start;
      previous = op;
      continue;
    }
    do {
      PointF next;
      switch (op) {
        case L'M':
          next = point();
          // Without a new figure GDI+ would join the next segment to the previous one with a line.
          path.StartFigure();
          start = next;
          // The M case leaves the inner loop after one pair, and NextCommand then repeats this
          // changed command: "M0 0 10 10" moves to 0,0 and draws a line to 10,10.
          command = rel ? L'l' : L'L';  // pairs after a move are lines
          break;
        case L'L':
          next = point();
          path.AddLine(current, next);
          break;
        case L'H':
          next = PointF((rel ? current.X : 0) + reader.Next(), current.Y);
          path.AddLine(current, next);
          break;
        case L'V':
          next = PointF(current.X, (rel ? current.Y : 0) + reader.Next());
          path.AddLine(current, next);
          break;
        case L'C': {
          const PointF c1 = point(), c2 = point();
          next = point();
          path.AddBezier(current, c1, c2, next);
          control = c2;
          break;
        }
        case L'S': {
          // A smooth curve mirrors the last control point about the pen: control 8,2 and pen 10,10
          // give 12,18. This holds only after another cubic; otherwise the pen position itself is
          // the first control point.
          const PointF c1 = (previous == L'C' || previous == L'S')
                                ? PointF(2 * current.X - control.X, 2 * current.Y - control.Y)
                                : current;
          const PointF c2 = point();
          next = point();
          path.AddBezier(current, c1, c2, next);
          control = c2;
          break;
        }
        case L'Q':
        case L'T': {
          // T mirrors in the same way, but only after a Q or T. A cubic leaves its own control
          // point in the same variable, and the check on previous keeps the two kinds apart.
          const PointF q = op == L'Q' ? point()
                                      : ((previous == L'Q' || previous == L'T')
                                             ? PointF(2 * current.X - control.X, 2 * current.Y - control.Y)
                                             : current);
          next = point();
          // The quadratic curve as the cubic through the same points.
          const PointF c1(current.X + 2.f / 3 * (q.X - current.X), current.Y + 2.f / 3 * (q.Y - current.Y));
          // Both cubic control points lie two thirds of the way from an end towards q: with ends
          // at 0 and 6 and q at 3, they are 2 and 4.
          const PointF c2(next.X + 2.f / 3 * (q.X - next.X), next.Y + 2.f / 3 * (q.Y - next.Y));
          path.AddBezier(current, c1, c2, next);
          control = q;
          break;
        }
        default:
          // Segments added so far stay in the path, and Paint still draws them.
          return;  // arcs and unknown commands end the path
      }
      current = next;
      previous = op;
      if (op == L'M') break;
    } while (reader.HasNumber() && op != L'M');
  }
}

void BuildPoints(const wchar_t* text, Gdiplus::GraphicsPath& path, bool close) {
  PathReader reader(text);
  std::vector<PointF> points;
  while (reader.HasNumber()) {
    const float x = reader.Next();
    const float y = reader.Next();
    points.emplace_back(x, y);
  }
  // A single point makes no segment. The path stays empty, though Shape still reports success.
  if (points.size() < 2) return;
  if (close) {
    path.AddPolygon(points.data(), static_cast<INT>(points.size()));
  } else {
    path.AddLines(points.data(), static_cast<INT>(points.size()));
  }
}

// Gradients are collected in the constructor, before anything is drawn, so a shape may refer to a
// gradient defined further down the document. The Graphics is borrowed and must outlive the
// renderer.
class Renderer {
 public:
  Renderer(Gdiplus::Graphics& g, const pugi::xml_node& root) : g_(g) { CollectGradients(root); }

  // Only <g> is descended into. Other containers, such as <defs>, are not shapes, so they are
  // skipped together with their children.
  void Draw(const pugi::xml_node& node, const Style& inherited) {
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::wstring name = child.name();
      Style style = Inherit(child, inherited);
      if (name == L"g") {
        // Transforms accumulate in the Graphics, so nested groups compose. Restoring the saved
        // state keeps a group's transform from leaking to its later siblings.
        Gdiplus::GraphicsState state = g_.Save();
        ApplyTransform(child.attribute(L"transform").value());
        Draw(child, style);
        g_.Restore(state);
        continue;
      }
      Gdiplus::GraphicsPath path;
      if (!Shape(child, name, path)) continue;
      Gdiplus::GraphicsState state = g_.Save();
      // The path itself stays in local coordinates; the world transform acts while painting and
      // therefore scales the stroke width as well.
      ApplyTransform(child.attribute(L"transform").value());
      Paint(path, style);
      g_.Restore(state);
    }
  }

 private:
  // Visits every element at any depth, so a gradient need not be inside <defs>. If an id occurs
  // twice, the later gradient replaces the earlier.
  void CollectGradients(const pugi::xml_node& node) {
    for (pugi::xml_node child : node.children()) {
      if (std::wstring(child.name()) == L"linearGradient") {
        Gradient gr;
        gr.userSpace = std::wstring(child.attribute(L"gradientUnits").value()) == L"userSpaceOnUse";
        gr.x1 = Fraction(child.attribute(L"x1"), 0);
        gr.y1 = Fraction(child.attribute(L"y1"), 0);
        gr.x2 = Fraction(child.attribute(L"x2"), 1);
        gr.y2 = Fraction(child.attribute(L"y2"), 0);
        for (pugi::xml_node stop : child.children(L"stop")) {
          // A stop whose colour is missing or not understood stays black.
          uint32_t rgb = 0;
          SolidColour(stop.attribute(L"stop-color").value(), rgb);
          gr.stops.emplace_back(Fraction(stop.attribute(L"offset"), 0),
                                WithAlpha(rgb, Attr(stop, L"stop-opacity", 1)));
        }
        // MakeBrush reads the first and last stop without checking, so a gradient with no stops
        // must never be stored.
        if (!gr.stops.empty()) gradients_[child.attribute(L"id").value()] = gr;
      }
      CollectGradients(child);
    }
  }

  // Accepts both notations: "50%" and "0.5" each give 0.5.
  static float Fraction(const pugi::xml_attribute& a, float fallback) {
    if (!a) return fallback;
    const std::wstring v = a.value();
    const float n = Number(v.c_str());
    return !v.empty() && v.back() == L'%' ? n / 100 : n;
  }

  // Starts from a copy of the parent's values and replaces those the element states itself.
  // Opacity is the exception, being multiplied: 0.5 on a group and 0.5 on its child give 0.25.
  static Style Inherit(const pugi::xml_node& node, const Style& parent) {
    Style s = parent;
    s.opacity = 1;  // group opacity is applied by multiplication below
    if (auto a = node.attribute(L"fill")) s.fill = a.value();
    if (auto a = node.attribute(L"stroke")) s.stroke = a.value();
    if (auto a = node.attribute(L"stroke-width")) s.strokeWidth = Number(a.value());
    if (auto a = node.attribute(L"fill-opacity")) s.fillOpacity = Number(a.value());
    if (auto a = node.attribute(L"stroke-opacity")) s.strokeOpacity = Number(a.value());
    if (auto a = node.attribute(L"stroke-linecap")) s.roundCaps = std::wstring(a.value()) == L"round";
    if (auto a = node.attribute(L"stroke-linejoin")) s.roundJoins = std::wstring(a.value()) == L"round";
    s.opacity = parent.opacity * Attr(node, L"opacity", 1);
    return s;
  }

  // Applies the functions left to right. GDI+ prepends each one, so the last listed acts on a
  // point first, as SVG requires: "translate(10) scale(2)" takes x = 3 to 16. With one argument,
  // translate leaves y alone and scale is uniform. Names other than the three tested are passed
  // over.
  void ApplyTransform(const std::wstring& transform) {
    const wchar_t* p = transform.c_str();
    while (*p) {
      const wchar_t* open = wcschr(p, L'(');
      if (!open) return;
      std::wstring name(p, open);
      while (!name.empty() && iswspace(name.front())) name.erase(0, 1);
      PathReader reader(open + 1);
      float v[6] = {0, 0, 0, 0, 0, 0};
      int n = 0;
      while (n < 6 && reader.HasNumber()) v[n++] = reader.Next();
      if (name == L"translate") g_.TranslateTransform(v[0], n > 1 ? v[1] : 0);
      if (name == L"scale") g_.ScaleTransform(v[0], n > 1 ? v[1] : v[0]);
      if (name == L"rotate") g_.RotateTransform(v[0]);
      const wchar_t* close = wcschr(open, L')');
      if (!close) return;
      p = close + 1;
    }
  }

  // False means the element is no known shape, or is a rectangle or ellipse without area, and Draw
  // then leaves it out.
  static bool Shape(const pugi::xml_node& node, const std::wstring& name, Gdiplus::GraphicsPath& path) {
    if (name == L"rect") {
      const float x = Attr(node, L"x"), y = Attr(node, L"y"), w = Attr(node, L"width"), h = Attr(node, L"height");
      // -1 marks a missing radius, which takes the other one's value; with both missing the
      // corners are square. Each radius is then capped at half the side: 20 on a width of 30
      // becomes 15.
      float rx = Attr(node, L"rx", -1), ry = Attr(node, L"ry", -1);
      if (rx < 0) rx = ry < 0 ? 0 : ry;
      if (ry < 0) ry = rx;
      rx = std::min(rx, w / 2);
      ry = std::min(ry, h / 2);
      if (w <= 0 || h <= 0) return false;
      if (rx <= 0 || ry <= 0) {
        path.AddRectangle(Gdiplus::RectF(x, y, w, h));
      } else {
        // The corners run clockwise from the top left. GDI+ links consecutive arcs with straight
        // lines, which form three of the sides, and closing the figure adds the left one.
        path.AddArc(x, y, 2 * rx, 2 * ry, 180, 90);
        path.AddArc(x + w - 2 * rx, y, 2 * rx, 2 * ry, 270, 90);
        path.AddArc(x + w - 2 * rx, y + h - 2 * ry, 2 * rx, 2 * ry, 0, 90);
        path.AddArc(x, y + h - 2 * ry, 2 * rx, 2 * ry, 90, 90);
        path.CloseFigure();
      }
      return true;
    }
    if (name == L"circle" || name == L"ellipse") {
      const float cx = Attr(node, L"cx"), cy = Attr(node, L"cy");
      const float rx = name == L"circle" ? Attr(node, L"r") : Attr(node, L"rx");
      const float ry = name == L"circle" ? rx : Attr(node, L"ry");
      if (rx <= 0 || ry <= 0) return false;
      path.AddEllipse(cx - rx, cy - ry, 2 * rx, 2 * ry);
      return true;
    }
    if (name == L"line") {
      path.AddLine(Attr(node, L"x1"), Attr(node, L"y1"), Attr(node, L"x2"), Attr(node, L"y2"));
      return true;
    }
    if (name == L"polyline" || name == L"polygon") {
      BuildPoints(node.attribute(L"points").value(), path, name == L"polygon");
      return true;
    }
    if (name == L"path") {
      BuildPath(node.attribute(L"d").value(), path);
      return true;
    }
    return false;
  }

  // Null means there is nothing to paint with: the paint is neither a known colour nor a reference
  // to a stored gradient. Paint then skips only the fill or the stroke concerned.
  std::unique_ptr<Gdiplus::Brush> MakeBrush(const std::wstring& paint, float alpha, const Gdiplus::GraphicsPath& path) {
    uint32_t rgb = 0;
    if (SolidColour(paint, rgb)) return std::make_unique<Gdiplus::SolidBrush>(WithAlpha(rgb, alpha));
    if (paint.compare(0, 5, L"url(#") != 0) return nullptr;
    // The id lies between "url(#" and the bracket: in "url(#a)" the bracket is at 6, which leaves
    // one character from position 5.
    const auto it = gradients_.find(paint.substr(5, paint.find(L')') - 5));
    if (it == gradients_.end()) return nullptr;
    const Gradient& gr = it->second;
    Gdiplus::RectF bounds;
    path.GetBounds(&bounds);
    PointF p1(gr.x1, gr.y1), p2(gr.x2, gr.y2);
    if (!gr.userSpace) {
      // For a box starting at 10 and 40 wide, fractions 0 and 1 become 10 and 50. The box is
      // measured without the pen, so fill and stroke share the same gradient line.
      p1 = PointF(bounds.X + gr.x1 * bounds.Width, bounds.Y + gr.y1 * bounds.Height);
      p2 = PointF(bounds.X + gr.x2 * bounds.Width, bounds.Y + gr.y2 * bounds.Height);
    }
    // GDI+ cannot build a linear gradient on a line of zero length.
    if (p1.Equals(p2)) p2.X += 0.01f;
    std::vector<Gdiplus::Color> colours;
    std::vector<Gdiplus::REAL> positions;
    for (const auto& [offset, colour] : gr.stops) {
      // The stop's own alpha is scaled by the shape's: 128 at an opacity of 0.5 gives 64.
      const BYTE a = static_cast<BYTE>(std::lround(colour.GetA() * std::clamp(alpha, 0.f, 1.f)));
      colours.emplace_back(a, colour.GetR(), colour.GetG(), colour.GetB());
      positions.push_back(std::clamp(offset, 0.f, 1.f));
    }
    // GDI+ wants the stop list to span exactly 0 to 1.
    if (positions.front() > 0) {
      // Repeating the end colours keeps the areas outside the stops uniform: stops at 0.25 and 1
      // become 0, 0.25 and 1. A lone stop also gains the second entry that GDI+ needs.
      colours.insert(colours.begin(), colours.front());
      positions.insert(positions.begin(), 0.f);
    }
    if (positions.back() < 1) {
      colours.push_back(colours.back());
      positions.push_back(1.f);
    }
    auto brush = std::make_unique<Gdiplus::LinearGradientBrush>(p1, p2, colours.front(), colours.back());
    // This list replaces the two colours given to the constructor.
    brush->SetInterpolationColors(colours.data(), positions.data(), static_cast<INT>(colours.size()));
    // Past its end points the gradient repeats mirrored, so the colour does not jump there.
    brush->SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    return brush;
  }

  // The stroke comes second because it is centred on the outline, and its inner half has to cover
  // the fill.
  void Paint(const Gdiplus::GraphicsPath& path, const Style& s) {
    if (s.fill != L"none") {
      if (auto brush = MakeBrush(s.fill, s.opacity * s.fillOpacity, path)) g_.FillPath(brush.get(), &path);
    }
    if (s.stroke != L"none" && s.strokeWidth > 0) {
      if (auto brush = MakeBrush(s.stroke, s.opacity * s.strokeOpacity, path)) {
        Gdiplus::Pen pen(brush.get(), s.strokeWidth);
        if (s.roundCaps) pen.SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound);
        if (s.roundJoins) pen.SetLineJoin(Gdiplus::LineJoinRound);
        g_.DrawPath(&pen, &path);
      }
    }
  }

  Gdiplus::Graphics& g_;
  std::map<std::wstring, Gradient> gradients_;
};

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> RenderSvg(const std::string& document, double scale) {
  pugi::xml_document doc;
  if (!doc.load_buffer(document.data(), document.size(), pugi::parse_default, pugi::encoding_utf8)) return nullptr;
  const pugi::xml_node svg = doc.child(L"svg");
  if (!svg) return nullptr;
  float width = Attr(svg, L"width"), height = Attr(svg, L"height");
  // Without a viewBox, one user unit is one unit of the document's own size. With one, a missing
  // width or height is taken from it.
  float box[4] = {0, 0, width, height};
  if (const auto viewBox = svg.attribute(L"viewBox")) {
    PathReader reader(viewBox.value());
    for (float& v : box) v = reader.Next();
    if (width <= 0) width = box[2];
    if (height <= 0) height = box[3];
  }
  const int pw = static_cast<int>(std::lround(width * scale));
  const int ph = static_cast<int>(std::lround(height * scale));
  // Checked before the bitmap is created and before the divisions by the box size below.
  if (pw <= 0 || ph <= 0 || box[2] <= 0 || box[3] <= 0) return nullptr;
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(pw, ph, PixelFormat32bppPARGB);
  Gdiplus::Graphics g(bitmap.get());
  g.Clear(Gdiplus::Color(0, 0, 0, 0));
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  // Puts whole coordinates on pixel edges instead of pixel centres, so aligned shapes keep sharp
  // sides.
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
  // The factor comes from the rounded pixel size, not from scale, so the drawing fills the bitmap
  // exactly: a width of 17 at 1.25 gives 21 pixels and a factor of 21/17.
  g.ScaleTransform(pw / box[2], ph / box[3]);
  // Added after the scale but applied to points before it, this moves the viewBox corner to 0,0.
  // For a box from -8 to 8 on 32 pixels, x = -8 lands on 0 and x = 8 on 32.
  g.TranslateTransform(-box[0], -box[1]);
  Renderer(g, svg).Draw(svg, Style{});
  return bitmap;
}

}  // namespace klp::ui
