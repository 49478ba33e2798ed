/*
 * Keeps a system Edit window in step with a control of the tree. The window is created once the
 * control has a manager with a window; until then text_ alone holds the text. Layout goes through
 * SetPos to SyncWindow, which sets font, place, enabled state and visibility. Focus and text
 * changes made in the Edit window come back through OnCommand, which updates the control's state
 * and informs the manager.
 */
#include "RichEdit.h"

#include <oleacc.h>

#include <algorithm>

#include "PaintManager.h"
#include "Render.h"

namespace klp::ui {

CRichEdit::CRichEdit() { textColor_ = 0xFF000000u; }

CRichEdit::~CRichEdit() {
  // Windows destroys child windows along with their parent, so the handle may be dead before the
  // control is.
  if (edit_ && IsWindow(edit_)) DestroyWindow(edit_);
}

void CRichEdit::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"normalimage") normalImage_ = value;
  else if (name == L"hotimage") hotImage_ = value;
  else if (name == L"focusedimage") focusedImage_ = value;
  else if (name == L"disabledimage") disabledImage_ = value;
  else if (name == L"maxchar") limit_ = ParseInt(value);
  else if (name == L"editbkcolor") editBkColor_ = ParseColor(value);
  // Single line, no Return, horizontal scrolling and no select-all on
  // focus are what the Edit window does anyway; the other rich-text
  // switches of the layouts do not apply to it.
  else CControl::SetAttribute(name, value);
}

// Attributes and text set before this call go into the new window. The check on edit_ keeps a
// repeated call from making a second one.
void CRichEdit::SetManager(CPaintManager* manager, CControl* parent) {
  CControl::SetManager(manager, parent);
  if (manager && manager->GetPaintWindow() && !edit_) CreateEditWindow();
}

void CRichEdit::CreateEditWindow() {
  // The window starts hidden and without size; SyncWindow places and shows it after layout. If
  // creation fails, edit_ stays null and the control works on text_ alone.
  edit_ = CreateWindowExW(0, L"EDIT", text_.c_str(), WS_CHILD | WS_CLIPSIBLINGS | ES_LEFT | ES_AUTOHSCROLL, 0, 0, 0, 0,
                          manager_->GetPaintWindow(), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!edit_) return;
  // The limit is passed on just here, so it has to be set before the window exists. It restrains
  // typing and pasting, not SetText.
  SendMessageW(edit_, EM_SETLIMITTEXT, static_cast<WPARAM>(limit_), 0);
  SendMessageW(edit_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  // Registration lets the manager match a key message's window to this control in
  // TranslateMessage.
  manager_->RegisterEdit(this);
}

std::wstring CRichEdit::GetText() const {
  if (!edit_) return text_;
  const int length = GetWindowTextLengthW(edit_);
  // One more character makes room for the terminating null, which the resize below cuts off again.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(edit_, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

void CRichEdit::SetText(const std::wstring& text) {
  text_ = text;
  // A single-line Edit window reports EN_CHANGE for this too, so text set by the program takes the
  // same path through OnCommand as typed text.
  if (edit_) SetWindowTextW(edit_, text.c_str());
}

void CRichEdit::SetSel(int start, int end) {
  // Positions follow EM_SETSEL: 0 and -1 select everything.
  if (edit_) SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

RECT CRichEdit::EditRect() const {
  RECT rc = TextRect();
  // The Edit window centres nothing: place it at the height of one line in
  // the middle of the text rectangle.
  HFONT font = manager_ ? manager_->Fonts().GdiFont(font_, ScalePercent()) : nullptr;
  int lineHeight = RectHeight(rc);
  if (font) {
    WindowDC dc(edit_);
    SelectGuard select(dc.get(), font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.get(), &tm);
    // A line taller than the text rectangle is cut to its height; a rectangle without height
    // leaves the font's line height.
    lineHeight = std::min<int>(tm.tmHeight, RectHeight(rc) > 0 ? RectHeight(rc) : tm.tmHeight);
  }
  // With a rectangle 30 high and a line of 17, the window starts 6 below the top and ends at 23.
  const int top = rc.top + (RectHeight(rc) - lineHeight) / 2;
  return {rc.left, top, rc.right, top + lineHeight};
}

void CRichEdit::SetPos(const RECT& rc) {
  CControl::SetPos(rc);
  // Must follow the base call, as the window is placed from the control's new rectangle.
  SyncWindow();
}

void CRichEdit::SyncWindow() {
  if (!edit_ || !manager_) return;
  const bool show = IsVisible() && RectWidth(rect_) > 0;
  if (show) {
    HFONT font = manager_->Fonts().GdiFont(font_, ScalePercent());
    // Setting the font makes the box redraw, so it is sent just when the handle differs, as after
    // a change of scale.
    if (reinterpret_cast<HFONT>(SendMessageW(edit_, WM_GETFONT, 0, 0)) != font) {
      SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    const RECT rc = EditRect();
    SetWindowPos(edit_, nullptr, rc.left, rc.top, RectWidth(rc), RectHeight(rc), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  EnableWindow(edit_, enabled_);
  // Shown after it was moved, so it does not flash at its old place; SW_SHOWNA leaves activation
  // alone.
  if ((IsWindowVisible(edit_) != FALSE) != show) ShowWindow(edit_, show ? SW_SHOWNA : SW_HIDE);
}

void CRichEdit::DoEvent(UIEvent& event) {
  switch (event.type) {
    case UIEvent::MouseEnter:
    case UIEvent::MouseLeave:
      // This hover state covers the frame around the text, since the Edit window receives the
      // mouse messages over its own area.
      hot_ = event.type == UIEvent::MouseEnter;
      Invalidate();
      break;
    case UIEvent::ButtonDown:
    case UIEvent::SetFocus:
      // Clicks on the frame around the text still put the caret in the box.
      if (edit_ && GetFocus() != edit_) ::SetFocus(edit_);
      break;
    default:
      break;
  }
}

int CRichEdit::DefaultRole() const { return ROLE_SYSTEM_TEXT; }

HBRUSH CRichEdit::OnCtlColor(HDC dc) {
  if (HighContrast()) {
    ::SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // System brushes belong to Windows and must not be deleted, so this one never goes into
    // bkBrush_.
    return GetSysColorBrush(COLOR_WINDOW);
  }
  const COLORREF back = RGB((editBkColor_ >> 16) & 0xFF, (editBkColor_ >> 8) & 0xFF, editBkColor_ & 0xFF);
  // The control keeps ownership of the brush, because the Edit window paints with it after this
  // call returns.
  if (!bkBrush_) bkBrush_.reset(CreateSolidBrush(back));
  ::SetTextColor(dc, RGB((textColor_ >> 16) & 0xFF, (textColor_ >> 8) & 0xFF, textColor_ & 0xFF));
  ::SetBkColor(dc, back);
  return bkBrush_.get();
}

void CRichEdit::OnCommand(UINT code) {
  if (code == EN_SETFOCUS) {
    editFocused_ = true;
    // A click straight into the Edit window bypasses the manager's mouse handling, so the manager
    // learns of the focus here. The comparison stops the two from setting focus back and forth.
    if (manager_ && manager_->GetFocus() != this) manager_->SetFocus(this);
    Invalidate();
  } else if (code == EN_KILLFOCUS) {
    editFocused_ = false;
    Invalidate();
  } else if (code == EN_CHANGE) {
    // The copy is refreshed before anyone is notified, so listeners find the new text in both
    // places.
    text_ = GetText();
    NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
    if (manager_) manager_->SendNotify(this, L"textchanged");
  }
}

// Disabled comes before focused, focused before hot. A state whose image cannot be drawn falls
// through to the next, so a layout may give the normal image alone.
void CRichEdit::PaintStatusImage(Gdiplus::Graphics& g) {
  if (!enabled_ && DrawImage(g, disabledImage_)) return;
  if (editFocused_ && DrawImage(g, focusedImage_)) return;
  if (hot_ && DrawImage(g, hotImage_)) return;
  DrawImage(g, normalImage_);
}

}  // namespace klp::ui
