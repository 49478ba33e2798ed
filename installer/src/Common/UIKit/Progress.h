// A horizontal progress bar: the background image as the track and the
// fore image cut to the share of the value in the range (0 to 100 unless
// the layout says otherwise).
#pragma once

#include "Label.h"

namespace klp::ui {

class CProgress : public CLabel {
 public:
  std::wstring GetClass() const override { return L"Progress"; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

  int GetMinValue() const { return min_; }
  int GetMaxValue() const { return max_; }
  int GetValue() const { return value_; }
  // Ignored outside the range and when equal to the current value.
  void SetValue(int value);

 protected:
  void PaintStatusImage(Gdiplus::Graphics& g) override;
  void PaintContrast(Gdiplus::Graphics& g) override;
  int DefaultRole() const override;

  int min_ = 0, max_ = 100, value_ = 0;
  std::wstring foreImage_;
};

}  // namespace klp::ui
