/*
 * Serves images to the kit's windows out of one process-wide skin package. GetImage answers from a
 * cache keyed by path and scale and calls Load on a miss; Load renders an SVG at the requested
 * scale, or decodes a raster file through DecodeRaster. The cache belongs to the package, so
 * replacing or dropping the package empties both together.
 */
#include "SkinResources.h"

#include <shlwapi.h>

#include <cwctype>

#include "SvgImage.h"
#include "WinHandles.h"

namespace klp::ui {
namespace {

// Used for the extension test alone; the package is asked for the path as the caller spelled it.
std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

CSkinResources& CSkinResources::Instance() {
  static CSkinResources instance;
  return instance;
}

// The cache goes first, since its keys say nothing about which package an image came from. A
// refused password also closes the package that was open before.
bool CSkinResources::SetSkinFromMemory(const void* data, size_t size, const std::wstring& password) {
  images_.clear();
  if (!password.empty()) {
    skin_.Close();
    return false;
  }
  return skin_.Open(data, size);
}

void CSkinResources::Reset() {
  images_.clear();
  skin_.Close();
}

Image CSkinResources::GetImage(const std::wstring& path, int scalePercent) {
  if (path.empty()) return {};
  const auto key = std::make_pair(path, scalePercent);
  auto it = images_.find(key);
  // Failures are cached too: a missing image stays an empty entry until the package is replaced or
  // reset.
  if (it == images_.end()) it = images_.emplace(key, Load(path, scalePercent)).first;
  return it->second;
}

std::shared_ptr<Gdiplus::Bitmap> CSkinResources::DecodeRaster(const std::string& bytes) {
  const ComPtr<IStream> stream(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  if (!stream) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream.get()));
  if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok) return nullptr;
  // A copy that no longer needs the stream, in the format GDI+ draws fastest.
  const INT w = static_cast<INT>(decoded->GetWidth()), h = static_cast<INT>(decoded->GetHeight());
  auto copy = std::make_shared<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
  Gdiplus::Graphics g(copy.get());
  g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  // Explicit pixel rectangles keep the file's DPI value from resizing the copy.
  g.DrawImage(decoded.get(), Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
  return copy;
}

Image CSkinResources::Load(const std::wstring& path, int scalePercent) {
  std::string bytes;
  if (EndsWith(Lower(path), L".svg")) {
    if (!skin_.Read(path, bytes)) return {};
    const double scale = scalePercent / 100.0;
    std::shared_ptr<Gdiplus::Bitmap> bitmap = RenderSvg(bytes, scale);
    return bitmap ? Image{bitmap, scale} : Image{};
  }
  if (scalePercent == 125 || scalePercent == 150) {
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L"/\\");
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
      const std::wstring variant = path.substr(0, dot) + L"@" + std::to_wstring(scalePercent) + path.substr(dot);
      if (skin_.Read(variant, bytes)) {
        if (auto bitmap = DecodeRaster(bytes)) return Image{bitmap, scalePercent / 100.0};
      }
    }
  }
  if (!skin_.Read(path, bytes)) return {};
  auto bitmap = DecodeRaster(bytes);
  return bitmap ? Image{bitmap, 1.0} : Image{};
}

}  // namespace klp::ui
