// The font table of a layout: ids mapped to a face, a size in the kit's
// font units (pixels at 100 %) and a style. Fonts are made on demand for a
// scale factor and kept until the table changes.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <map>
#include <memory>
#include <string>

#include "GdiHandles.h"

namespace klp::ui {

struct FontSpec {
  std::wstring face;
  int size = 12;
  bool bold = false;
  bool underline = false;
  bool italic = false;
};

class CFontTable {
 public:
  void Add(int id, const FontSpec& spec, bool isDefault);
  void Clear();
  // The font description of `id`, the default font's for an unknown id (-1 included),
  // or a built-in 12-unit font when the table is empty.
  const FontSpec& Spec(int id) const;
  bool Has(int id) const { return fonts_.count(id) != 0; }

  // Both belong to the table; valid until Clear() or the next Add().
  Gdiplus::Font* GdiplusFont(int id, int scalePercent);
  HFONT GdiFont(int id, int scalePercent);

 private:
  struct Cached {
    std::unique_ptr<Gdiplus::Font> gdiplus;
    UniqueFont gdi;
  };
  std::map<int, FontSpec> fonts_;
  int defaultId_ = -1;
  std::map<std::pair<int, int>, Cached> cache_;
};

}  // namespace klp::ui
