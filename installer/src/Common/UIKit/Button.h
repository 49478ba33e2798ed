// A label that takes clicks: state images (normal, hot, pushed, focused,
// disabled), hot and pushed text colours, a hot font, and the "click"
// notification when the mouse is released over it or Space/Return is
// pressed while it has the focus.
#pragma once

#include "Label.h"

namespace klp::ui {

class CButton : public CLabel {
 public:
  CButton();
  std::wstring GetClass() const override { return L"Button"; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void DoEvent(UIEvent& event) override;
  bool IsInteractive() const override { return true; }
  bool IsFocusable() const override { return tabStop_; }
  bool Activate() override;
  // The button Return presses when the focus is on no other button, and the
  // one Escape presses ("default" and "cancel" in the layout).
  bool IsDefault() const { return default_; }
  bool IsCancel() const { return cancel_; }

 protected:
  void PaintStatusImage(Gdiplus::Graphics& g) override;
  void PaintContrast(Gdiplus::Graphics& g) override;
  int DefaultRole() const override;
  int CurrentFont() const override;
  Argb CurrentTextColor() const override;
  void SetHot(bool hot);
  void SetPushed(bool pushed);

  bool hot_ = false, pushed_ = false, tabStop_ = true, default_ = false, cancel_ = false;
  int hotFont_ = -1;
  Argb hotTextColor_ = 0, pushedTextColor_ = 0;
  std::wstring normalImage_, hotImage_, pushedImage_, focusedImage_, disabledImage_;
};

}  // namespace klp::ui
