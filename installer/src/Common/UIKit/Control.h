// The base of every element of a window's tree: a rectangle that draws
// itself (background colour and image, state images, text, border) and
// reacts to the input the paint manager routes to it. Geometry attributes
// are layout units (pixels at 100 %); the manager's scale turns them into
// device pixels.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <functional>
#include <memory>
#include <string>

#include "Attributes.h"
#include "SkinResources.h"

namespace klp::ui {

class CPaintManager;

// Input and focus events, routed by the manager to one control.
struct UIEvent {
  enum Type { MouseEnter, MouseLeave, MouseMove, ButtonDown, ButtonUp, KeyDown, SetFocus, KillFocus };
  Type type;
  POINT pt{0, 0};
  WPARAM key = 0;
};

class CControl {
 public:
  CControl();
  virtual ~CControl();
  CControl(const CControl&) = delete;
  CControl& operator=(const CControl&) = delete;

  // The kind of element, as the layouts name it ("Button", "Option", ...).
  virtual std::wstring GetClass() const { return L"Control"; }

  // Tree.
  CControl* GetParent() const { return parent_; }
  virtual void SetManager(CPaintManager* manager, CControl* parent);
  // This control or a descendant named `name`; null when none.
  virtual CControl* FindControl(const std::wstring& name);
  // The deepest visible control under `pt` (device pixels), or null.
  virtual CControl* FindControlAt(POINT pt);
  // Calls `visit` for this control and every descendant.
  virtual void ForEach(const std::function<void(CControl*)>& visit) { visit(this); }

  // Attributes by the names the layouts use.
  virtual void SetAttribute(const std::wstring& name, const std::wstring& value);

  const std::wstring& GetName() const { return name_; }
  virtual std::wstring GetText() const { return text_; }
  virtual void SetText(const std::wstring& text);
  const std::wstring& GetToolTip() const { return toolTip_; }

  // Own flag only; IsVisible() also needs every ancestor visible.
  bool IsOwnVisible() const { return visible_; }
  bool IsVisible() const;
  virtual void SetVisible(bool visible);
  bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  bool IsFocused() const;
  void SetFocus();

  // Background: a colour, an image by package path or description, or a
  // decoded bitmap that the caller shares with the control.
  void SetBkColor(Argb color);
  void SetBkImage(const std::wstring& description);
  const std::wstring& GetBkImage() const { return bkImage_; }
  void SetBkBitmap(std::shared_ptr<Gdiplus::Bitmap> bitmap);
  void SetTextColor(Argb color);

  // Layout: padding around, float position; the fixed size (0 = stretch)
  // comes from the layout's attributes.
  const Edges& GetPadding() const { return padding_; }
  bool IsFloat() const { return float_; }
  const Edges& GetFloatPos() const { return floatPos_; }
  // Size wanted in device pixels given the space offered; 0 = stretch.
  virtual SIZE EstimateSize(SIZE available);
  virtual void SetPos(const RECT& rc);
  const RECT& GetPos() const { return rect_; }

  virtual void DoPaint(Gdiplus::Graphics& g, const RECT& clip);
  virtual void DoEvent(UIEvent& event);
  // Controls that take clicks (buttons, options, edits): the caption area
  // does not drag the window where they are.
  virtual bool IsInteractive() const { return false; }
  virtual bool IsFocusable() const { return false; }
  // What assistive tools are told this control is (an MSAA ROLE_SYSTEM_
  // value); 0 keeps it out of the accessible tree, as containers, spacers
  // and decoration are. The layout may name it ("accrole") and give a name
  // to a control without text ("accname"), such as an image-only button or
  // a picture that carries meaning.
  int AccessibleRole() const { return accRole_ ? accRole_ : DefaultRole(); }
  const std::wstring& GetAccessibleName() const { return accName_; }
  // A click as the user makes it; false when the control is hidden or
  // disabled (nothing happens then).
  virtual bool Activate();

  // Per-control timers: "timer" notifications with this control as sender.
  bool SetTimer(UINT id, UINT elapseMs);
  void KillTimer(UINT id);

  void Invalidate();
  void NeedParentUpdate();

  // The rectangle the text is drawn in (the control less its text padding).
  RECT TextRect() const;

 protected:
  // A picture the layout names is content (the logo, the QR code); any other
  // control without a role of its own stays out of the tree.
  virtual int DefaultRole() const;
  // Tells assistive tools that this control changed (NotifyWinEvent).
  void NotifyAccessible(DWORD event);
  bool HighContrast() const;

  int Scale(int value) const;
  int ScalePercent() const;
  Gdiplus::Font* Font(int id) const;
  bool DrawImage(Gdiplus::Graphics& g, const std::wstring& description);

  virtual void PaintBkColor(Gdiplus::Graphics& g);
  virtual void PaintBkImage(Gdiplus::Graphics& g);
  virtual void PaintStatusImage(Gdiplus::Graphics& g) {}
  virtual void PaintText(Gdiplus::Graphics& g) {}
  virtual void PaintBorder(Gdiplus::Graphics& g);
  // Drawing while Windows runs a high-contrast theme: system colours over
  // the plain window background, the skin's images left out except
  // pictures that carry content.
  virtual void PaintContrast(Gdiplus::Graphics& g);

  CPaintManager* manager_ = nullptr;
  CControl* parent_ = nullptr;
  std::wstring name_, text_, toolTip_, accName_;
  int accRole_ = 0;
  bool visible_ = true, enabled_ = true, float_ = false;
  RECT rect_{0, 0, 0, 0};
  Edges padding_, floatPos_, textPadding_;
  int fixedWidth_ = 0, fixedHeight_ = 0;
  Argb bkColor_ = 0, textColor_ = 0, disabledTextColor_ = 0, borderColor_ = 0;
  int borderSize_ = 0;
  std::wstring bkImage_;
  std::shared_ptr<Gdiplus::Bitmap> bkBitmap_;
  int font_ = -1;
  UINT textStyle_ = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
};

}  // namespace klp::ui
