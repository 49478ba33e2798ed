/*
 * Keeps font descriptions by id and makes GDI+ and GDI fonts from them on first use. Both getters
 * share one cache entry per id and scale, and both resolve the id through Spec, so an unknown id
 * yields the default font. Changing the table empties the cache.
 */
#include "FontTable.h"

#include "GdiHandles.h"

namespace klp::ui {

void CFontTable::Add(int id, const FontSpec& spec, bool isDefault) {
  fonts_[id] = spec;
  // The first font added serves as the default until one marked as such replaces it.
  if (isDefault || defaultId_ < 0) defaultId_ = id;
  // Cached fonts may come from the replaced entry or the former default, so all are dropped.
  cache_.clear();
}

void CFontTable::Clear() {
  fonts_.clear();
  defaultId_ = -1;
  cache_.clear();
}

const FontSpec& CFontTable::Spec(int id) const {
  static const FontSpec builtIn{L"Tahoma", 12};
  auto it = fonts_.find(id);
  if (it == fonts_.end()) it = fonts_.find(defaultId_);
  return it == fonts_.end() ? builtIn : it->second;
}

Gdiplus::Font* CFontTable::GdiplusFont(int id, int scalePercent) {
  Cached& entry = cache_[{id, scalePercent}];
  if (!entry.gdiplus) {
    const FontSpec& spec = Spec(id);
    int style = Gdiplus::FontStyleRegular;
    if (spec.bold) style |= Gdiplus::FontStyleBold;
    if (spec.italic) style |= Gdiplus::FontStyleItalic;
    if (spec.underline) style |= Gdiplus::FontStyleUnderline;
    // Size 13 at 125 % gives 16.25 pixels here, while MulDiv in GdiFont rounds it to 16.
    const Gdiplus::REAL pixels = static_cast<Gdiplus::REAL>(spec.size * scalePercent) / 100;
    Gdiplus::FontFamily family(spec.face.c_str());
    if (family.GetLastStatus() == Gdiplus::Ok) {
      entry.gdiplus = std::make_unique<Gdiplus::Font>(&family, pixels, style, Gdiplus::UnitPixel);
    } else {
      // A face the system lacks: the GDI font mapper's substitute keeps the
      // text visible where even GDI+'s generic families are missing.
      WindowDC screen(nullptr);
      entry.gdiplus = std::make_unique<Gdiplus::Font>(screen.get(), GdiFont(id, scalePercent));
    }
  }
  return entry.gdiplus.get();
}

HFONT CFontTable::GdiFont(int id, int scalePercent) {
  Cached& entry = cache_[{id, scalePercent}];
  if (!entry.gdi) {
    const FontSpec& spec = Spec(id);
    LOGFONTW lf{};
    // A negative height asks GDI for the character height rather than the cell height, in line
    // with the em size GDI+ takes.
    lf.lfHeight = -MulDiv(spec.size, scalePercent, 100);
    lf.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = spec.italic;
    lf.lfUnderline = spec.underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    // Copies at most 31 characters; the zeroed structure supplies the terminator for a longer
    // name.
    wcsncpy(lf.lfFaceName, spec.face.c_str(), LF_FACESIZE - 1);
    entry.gdi.reset(CreateFontIndirectW(&lf));
  }
  return entry.gdi.get();
}

}  // namespace klp::ui
