/*
 * Reports layout controls that could not be bound and gives the wizard window its two icons, each
 * built from the same resource at its own size.
 */
#include "WizardControls.h"

#include "IconImage.h"
#include "ModuleResource.h"

namespace klp {
namespace {

HICON IconFromResource(int id, int size) {
  ModuleResource icons;
  const uint8_t* image = nullptr;
  uint32_t length = 0;
  if (!icons.Load(L"CUSTOM", {true, static_cast<WORD>(id), {}}) ||
      !PickIconImage(icons.data(), icons.size(), size, &image, &length))
    return nullptr;
  // The icon is a separate object, so it outlives the resource released on return; the caller has
  // to destroy it.
  return CreateIconFromResourceEx(const_cast<BYTE*>(image), length, TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
}

}  // namespace

void ReportMissingControl(const wchar_t* fieldName) {
  const std::wstring text = std::wstring(L"界面库资源加载失败 ") + fieldName;
  MessageBoxW(nullptr, text.c_str(), L"duilib资源", MB_OK);
}

void WizardIcons::Apply(HWND window, bool oldIcon) {
  const int id = oldIcon ? 256 : 257;
  big_.reset(IconFromResource(id, 256));
  small_.reset(IconFromResource(id, 64));
  // When a size could not be loaded no message is sent, and the window keeps the icon it had.
  if (big_) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_.get()));
  if (small_) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_.get()));
}

}  // namespace klp
