// What all windows of the kit share: the skin package and the decoded
// images. Images are package paths; a raster image has variants
// "name@125.png" and "name@150.png" for those scale factors, an SVG image is
// drawn at the scale it is asked for.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "SkinArchive.h"

namespace klp::ui {

// A decoded image and how many of its pixels make one layout unit.
struct Image {
  std::shared_ptr<Gdiplus::Bitmap> bitmap;
  double pixelsPerUnit = 1.0;
  explicit operator bool() const { return bitmap != nullptr; }
  int Width() const { return bitmap ? static_cast<int>(bitmap->GetWidth()) : 0; }
  int Height() const { return bitmap ? static_cast<int>(bitmap->GetHeight()) : 0; }
};

class CSkinResources {
 public:
  static CSkinResources& Instance();

  // The password is accepted for the interface's sake: our packages are
  // never encrypted, and a non-empty password is refused.
  bool SetSkinFromMemory(const void* data, size_t size, const std::wstring& password = L"");
  const CSkinArchive& Skin() const { return skin_; }

  // The image of `path` for a window at `scalePercent`; empty when the
  // package has no such image or it does not decode.
  Image GetImage(const std::wstring& path, int scalePercent);
  // Decodes PNG/JPEG/BMP bytes into a premultiplied 32-bit bitmap.
  static std::shared_ptr<Gdiplus::Bitmap> DecodeRaster(const std::string& bytes);

  // Drops the package and every cached image (the kit's shutdown).
  void Reset();

 private:
  CSkinResources() = default;
  Image Load(const std::wstring& path, int scalePercent);

  CSkinArchive skin_;
  std::map<std::pair<std::wstring, int>, Image> images_;
};

}  // namespace klp::ui
