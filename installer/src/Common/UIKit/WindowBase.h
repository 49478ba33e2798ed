// A top-level kit window: registers its class, removes the system caption,
// builds its control tree from the layout that QueryLayoutFile names, runs
// OnWindowReady before the first paint, routes messages through
// OnCustomMessage and the paint manager, and handles the default clicks of
// "minbtn", "maxbtn", "restorebtn" and "closebtn". No exception leaves its
// window procedure.
#pragma once

#include <windows.h>

#include <string>

#include "PaintManager.h"

namespace klp::ui {

class CWindowBase : public INotify {
 public:
  CWindowBase() = default;
  ~CWindowBase() override;
  CWindowBase(const CWindowBase&) = delete;
  CWindowBase& operator=(const CWindowBase&) = delete;

  HWND GetHWND() const { return window_; }
  CPaintManager& PaintManager() { return manager_; }

  HWND Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU menu = nullptr);
  void ShowWindow(bool show = true, bool takeFocus = true);
  // Posts WM_CLOSE with the code as wParam; the default handling destroys
  // the window.
  void Close(UINT code = IDOK);
  // Centres the window on the work area of its monitor.
  void CenterWindow();

  void Notify(TNotify& msg) override;

 protected:
  virtual std::wstring QueryClassName() const = 0;
  virtual std::wstring QueryLayoutFile() const = 0;
  // Element names of the layout that the kit does not know.
  virtual CControl* CreateControl(const std::wstring& element) { return nullptr; }
  // After the tree is built and the window has its size; before it shows.
  virtual void OnWindowReady() {}
  // Every message comes here first; `handled` true stops it.
  virtual LRESULT OnCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
  // The last message of the window (the object itself stays).
  virtual void OnWindowDestroyed();
  virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  bool RegisterWindowClass();
  LRESULT OnCreate();
  // A layout that does not load ends the process (exit code 1) after
  // telling the user which file it was.
  [[noreturn]] void LayoutFailed(const std::wstring& path);

  HWND window_ = nullptr;
  CPaintManager manager_;
};

}  // namespace klp::ui
