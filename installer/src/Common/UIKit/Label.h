// A text in the control's font, colour and alignment; its width can follow
// the text (autocalcwidth).
#pragma once

#include "Control.h"

namespace klp::ui {

class CLabel : public CControl {
 public:
  std::wstring GetClass() const override { return L"Label"; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetText(const std::wstring& text) override;
  SIZE EstimateSize(SIZE available) override;
  // The text's size in the font it is drawn in now.
  SIZE MeasureText() const;

 protected:
  void PaintText(Gdiplus::Graphics& g) override;
  void PaintContrast(Gdiplus::Graphics& g) override;
  int DefaultRole() const override;
  // The font the text is drawn in now (buttons switch it while hot).
  virtual int CurrentFont() const { return font_; }
  virtual Argb CurrentTextColor() const;

  bool autoWidth_ = false;
};

}  // namespace klp::ui
