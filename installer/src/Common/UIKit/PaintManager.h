// The heart of a kit window: owns the control tree, lays it out, paints it
// into one buffer, routes mouse, keyboard, focus and timer input to the
// controls, hands notifications to the window's notifiers, and answers
// assistive tools for the window's client area.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Attributes.h"
#include "Control.h"
#include "FontTable.h"
#include "GdiHandles.h"

namespace klp::ui {

class CAccessibleClient;
class CRichEdit;

struct TNotify {
  std::wstring type;
  CControl* sender = nullptr;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class INotify {
 public:
  virtual ~INotify() = default;
  virtual void Notify(TNotify& msg) = 0;
};

class CPaintManager {
 public:
  CPaintManager();
  ~CPaintManager();
  CPaintManager(const CPaintManager&) = delete;
  CPaintManager& operator=(const CPaintManager&) = delete;

  void Init(HWND window);
  HWND GetPaintWindow() const { return window_; }

  // Takes the tree; the previous one is destroyed.
  void AttachRoot(std::unique_ptr<CControl> root);
  CControl* GetRoot() const { return root_.get(); }
  void ReleaseRoot();
  CControl* FindControl(const std::wstring& name) const;
  static CControl* FindSubControl(CControl* parent, const std::wstring& name);
  CControl* FindControlAt(POINT pt) const;

  // Window attributes from the layout, in layout units.
  void SetInitSize(Size size) { initSize_ = size; }
  Size GetInitSize() const { return initSize_; }
  void SetMinInfo(Size size) { minSize_ = size; }
  void SetCaptionRect(const Edges& caption) { caption_ = caption; }
  const Edges& GetCaptionRect() const { return caption_; }
  void SetSizeBox(const Edges& box) { sizeBox_ = box; }
  const Edges& GetSizeBox() const { return sizeBox_; }
  void SetTextRenderingHint(int hint) { textHint_ = hint; }
  void SetToolTipColors(Argb back, Argb text) { tipBack_ = back; tipText_ = text; }
  CFontTable& Fonts() { return fonts_; }

  // Scale factor in percent (DPI × 100 / 96) and layout units to pixels.
  int ScalePercent() const { return scale_; }
  int Scale(int value) const { return MulDiv(value, scale_, 100); }
  // Applies a DPI: the window takes the layout's size at that scale and
  // everything is laid out, drawn and measured anew.
  void SetDPI(int dpi);
  // The same for every window of the kit in this process.
  static void SetAllDPI(int dpi);

  void AddNotifier(INotify* notifier);
  void RemoveNotifier(INotify* notifier);
  void SendNotify(CControl* sender, const std::wstring& type, WPARAM wParam = 0, LPARAM lParam = 0);

  bool SetTimer(CControl* control, UINT id, UINT elapseMs);
  void KillTimer(CControl* control, UINT id);

  CControl* GetFocus() const { return focus_; }
  void SetFocus(CControl* control);
  CControl* GetCapture() const { return capture_; }

  // Whether Windows runs a high-contrast theme (read at Init and again on
  // every settings or colour change).
  bool IsHighContrast() const { return highContrast_; }
  // NotifyWinEvent for a control of the accessible tree (nothing when it is
  // not in the tree now), and the tree's reorder event after a view change.
  void NotifyAccessible(DWORD event, CControl* control);
  void AccessibleTreeChanged();

  void Invalidate(const RECT& rc);
  void NeedUpdate();
  // Lays the tree out now when something asked for it.
  void UpdateLayout();
  // Draws the whole client area into `dc` (painting and printing).
  void PaintTo(HDC dc, const RECT& clip);

  // The window procedure's share: true when the message was handled.
  bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The message loop's pre-translation, for all kit windows of the thread:
  // keys in the text boxes that belong to the window (Tab moves the focus,
  // Return and Escape act on the view as elsewhere and are not typed). True
  // when the message must not be dispatched.
  static bool TranslateMessage(const MSG* msg);

  // Bookkeeping of the controls.
  void RegisterEdit(CRichEdit* edit);
  void ForgetControl(CControl* control);

 private:
  static std::vector<CPaintManager*>& All();
  void OnMouseMove(POINT pt);
  void OnButtonDown(POINT pt);
  void OnButtonUp(POINT pt);
  bool OnKeyDown(WPARAM key);
  void MoveFocus(bool forward);
  // Presses the visible default (Return) or cancel (Escape) button.
  bool PressKeyButton(bool cancel);
  void PaintFocusMark(Gdiplus::Graphics& g);
  void ReadContrast();
  // WM_GETOBJECT and the default actions that assistive tools ask for.
  bool AccessibleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void DisconnectAccessible();
  void UpdateToolTip(CControl* control);
  LRESULT HitTest(POINT screen);
  void SendEvent(CControl* control, UIEvent::Type type, POINT pt = {0, 0}, WPARAM key = 0);

  HWND window_ = nullptr;
  HWND toolTip_ = nullptr;
  std::unique_ptr<CControl> root_;
  Size initSize_, minSize_;
  Edges caption_, sizeBox_;
  int textHint_ = 5;
  Argb tipBack_ = 0xFFFFFFFFu, tipText_ = 0xFF000000u;
  int scale_ = 100;
  bool needUpdate_ = true;
  bool highContrast_ = false;
  // Created on the first WM_GETOBJECT; cut loose when the tree goes, since
  // another process may hold it longer than the window lives.
  ComPtr<CAccessibleClient> accessible_;
  bool mouseTracking_ = false;
  CFontTable fonts_;
  std::vector<INotify*> notifiers_;
  CControl* focus_ = nullptr;
  CControl* capture_ = nullptr;
  CControl* hot_ = nullptr;
  CControl* tipControl_ = nullptr;
  std::vector<CRichEdit*> edits_;
  struct Timer {
    CControl* control;
    UINT id;
    UINT_PTR windowTimer;
  };
  std::vector<Timer> timers_;
  UINT_PTR nextTimer_ = 0x1000;
  // The off-screen buffer of the last paint, kept while the size holds.
  UniqueBitmap buffer_;
  SIZE bufferSize_{0, 0};
};

}  // namespace klp::ui
