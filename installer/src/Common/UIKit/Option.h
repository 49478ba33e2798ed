// A check box (or, with a group, a radio button): a button with a selected
// state and its own three images (selected, selected-hot, selected-pushed).
// A click toggles it; every change of the state sends "selectchanged".
#pragma once

#include "Button.h"

namespace klp::ui {

class COption : public CButton {
 public:
  COption() { textStyle_ = DT_LEFT | DT_VCENTER | DT_SINGLELINE; }
  std::wstring GetClass() const override { return L"Option"; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  bool Activate() override;

  bool IsSelected() const { return selected_; }
  // `notify` false is for the layout loader: the initial state is no change.
  void Selected(bool selected, bool notify = true);

 protected:
  void PaintStatusImage(Gdiplus::Graphics& g) override;
  void PaintContrast(Gdiplus::Graphics& g) override;
  int DefaultRole() const override;

  bool selected_ = false;
  std::wstring group_, selectedImage_, selectedHotImage_, selectedPushedImage_;
};

}  // namespace klp::ui
