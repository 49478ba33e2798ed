/*
 * Binds a native window to a C++ object and routes its messages. Create hands the object to
 * CreateWindowExW, and WindowProc stores it in the window's user data at WM_NCCREATE. From then
 * until WM_NCDESTROY each message goes to HandleMessage, which tries OnCustomMessage, its own
 * cases, the paint manager and finally the system default. The control tree is built during
 * WM_CREATE, so it exists by the time Create returns a window.
 */
#include "WindowBase.h"

#include "DebugOutput.h"
#include "LayoutBuilder.h"
#include "SkinResources.h"

namespace klp::ui {

CWindowBase::~CWindowBase() {
  if (window_ && IsWindow(window_)) {
    // Unlinked first, because DestroyWindow sends messages at once and the derived part of the
    // object is already gone. They go to the system default, and OnWindowDestroyed does not run on
    // this path.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

bool CWindowBase::RegisterWindowClass() {
  const std::wstring name = QueryClassName();
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  // Windows with the same class name share one registration; the user data tells their objects
  // apart.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name.c_str(), &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &CWindowBase::WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = name.c_str();
  return RegisterClassExW(&wc) != 0;
}

HWND CWindowBase::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                         HMENU menu) {
  if (!RegisterWindowClass()) return nullptr;
  const std::wstring className = QueryClassName();
  // window_ is not set from this result: WindowProc has already set it, since messages arrive
  // before the call returns.
  return CreateWindowExW(exStyle, className.c_str(), name, style, x, y, cx, cy, parent, menu,
                         GetModuleHandleW(nullptr), this);
}

void CWindowBase::ShowWindow(bool show, bool takeFocus) {
  if (window_) ::ShowWindow(window_, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void CWindowBase::Close(UINT code) {
  // Posted rather than sent, so a click handler that closes its window finishes before the window
  // is destroyed.
  if (window_) PostMessageW(window_, WM_CLOSE, code, 0);
}

void CWindowBase::CenterWindow() {
  if (!window_) return;
  RECT rc;
  GetWindowRect(window_, &rc);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &info);
  const RECT& work = info.rcWork;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // On a work area 1920 wide, a window of 600 gets an offset of 660. Adding the area's own origin
  // matters for secondary monitors and for a taskbar at the left or top.
  const int x = work.left + ((work.right - work.left) - w) / 2;
  const int y = work.top + ((work.bottom - work.top) - h) / 2;
  SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowBase::Notify(TNotify& msg) {
  if (msg.type != L"click" || !msg.sender) return;
  const std::wstring& name = msg.sender->GetName();
  if (name == L"minbtn") SendMessageW(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  else if (name == L"maxbtn") SendMessageW(window_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  else if (name == L"restorebtn") SendMessageW(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
  else if (name == L"closebtn") Close(IDCLOSE);
}

LRESULT CWindowBase::OnCustomMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

void CWindowBase::OnWindowDestroyed() {}

void CWindowBase::LayoutFailed(const std::wstring& path) {
  const std::wstring text = L"加载资源文件失败：" + path;
  MessageBoxW(nullptr, text.c_str(), L"Duilib", MB_OK | MB_ICONERROR);
  ExitProcess(1);
}

LRESULT CWindowBase::OnCreate() {
  // The layout draws the caption; the system's would only be in the way.
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
  SetWindowLongPtrW(window_, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
  // The manager needs the window before the builder uses it, and the initial size is read only
  // after the layout has been built.
  manager_.Init(window_);
  const std::wstring layout = QueryLayoutFile();
  CLayoutBuilder builder([this](const std::wstring& element) { return CreateControl(element); });
  std::unique_ptr<CControl> root = builder.Build(layout, manager_);
  if (!root) LayoutFailed(layout);
  manager_.AttachRoot(std::move(root));
  manager_.AddNotifier(this);
  const Size size = manager_.GetInitSize();
  // SWP_FRAMECHANGED makes the system recompute the frame, without which the removed caption style
  // would not take effect. Layout follows the resize, so OnWindowReady finds the controls in
  // place.
  SetWindowPos(window_, nullptr, 0, 0, manager_.Scale(size.cx), manager_.Scale(size.cy),
               SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  manager_.UpdateLayout();
  OnWindowReady();
  return 0;
}

LRESULT CWindowBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  const LRESULT custom = OnCustomMessage(msg, wParam, lParam, handled);
  if (handled) return custom;
  switch (msg) {
    case WM_CREATE:
      return OnCreate();
    case WM_NCCALCSIZE:
      // Returning 0 without touching the proposed rectangle makes all of it client area.
      if (wParam) return 0;  // the whole window is client area
      break;
    case WM_NCACTIVATE:
      // The default handling would paint a system caption over the layout, so it runs only while
      // the window is minimised. TRUE lets the activation change go ahead.
      return IsIconic(window_) ? DefWindowProcW(window_, msg, wParam, lParam) : TRUE;
    case WM_NCPAINT:
      return 0;
    default:
      break;
  }
  LRESULT result = 0;
  if (manager_.MessageHandler(msg, wParam, lParam, result)) return result;
  return DefWindowProcW(window_, msg, wParam, lParam);
}

LRESULT CALLBACK CWindowBase::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWindowBase* self = nullptr;
  if (msg == WM_NCCREATE) {
    self = static_cast<CWindowBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<CWindowBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  // Messages that come before WM_NCCREATE or after the link is cut have no object to go to.
  if (!self) return DefWindowProcW(window, msg, wParam, lParam);
  try {
    if (msg == WM_NCDESTROY) {
      // The handlers run while window_ is still valid. Then the link is cut, the controls are
      // released and the handle is cleared, so OnWindowDestroyed sees an object without a window;
      // self is not touched after it.
      const LRESULT result = self->HandleMessage(msg, wParam, lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      self->manager_.ReleaseRoot();
      self->window_ = nullptr;
      self->OnWindowDestroyed();
      return result;
    }
    return self->HandleMessage(msg, wParam, lParam);
  } catch (const std::exception& e) {
    // The exception must not unwind through the system's frames that called this procedure. It is
    // logged, and the message gets default handling.
    DebugLine(L"window message %u failed: %hs", msg, e.what());
  } catch (...) {
    DebugLine(L"window message %u failed", msg);
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

}  // namespace klp::ui
