// A single-line text box: a real Edit window of the system placed over the
// control's text rectangle, so typing, selection, the clipboard and input
// methods work as everywhere else. The control draws the box's images
// (normal, hot, focused) around it.
#pragma once

#include "Control.h"
#include "GdiHandles.h"

namespace klp::ui {

class CRichEdit : public CControl {
 public:
  CRichEdit();
  ~CRichEdit() override;
  std::wstring GetClass() const override { return L"RichEdit"; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetManager(CPaintManager* manager, CControl* parent) override;
  void SetPos(const RECT& rc) override;
  void DoEvent(UIEvent& event) override;
  bool IsInteractive() const override { return true; }
  bool IsFocusable() const override { return true; }

  std::wstring GetText() const override;
  void SetText(const std::wstring& text) override;
  void SetSel(int start, int end);
  HWND GetEditWindow() const { return edit_; }

  // Called by the manager after every layout: the edit window is shown
  // exactly while the control is visible, and in the current scale's font.
  void SyncWindow();
  // The edit window's colours (WM_CTLCOLOREDIT on the host window).
  HBRUSH OnCtlColor(HDC dc);
  // Edit window notifications (EN_SETFOCUS, EN_KILLFOCUS, EN_CHANGE).
  void OnCommand(UINT code);

 protected:
  void PaintStatusImage(Gdiplus::Graphics& g) override;
  void PaintContrast(Gdiplus::Graphics& g) override;
  int DefaultRole() const override;

 private:
  void CreateEditWindow();
  RECT EditRect() const;

  HWND edit_ = nullptr;
  bool hot_ = false, editFocused_ = false;
  int limit_ = 260;
  Argb editBkColor_ = 0xFFFFFFFFu;
  UniqueBrush bkBrush_;
  std::wstring normalImage_, hotImage_, focusedImage_, disabledImage_;
};

}  // namespace klp::ui
