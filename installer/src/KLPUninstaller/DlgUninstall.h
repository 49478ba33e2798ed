// The uninstall wizard: confirm, uninstalling and done views in one kit
// window (Layout/Uninstall.xml of the skin package). The confirm click
// starts KLPSE_OnUninstall on a worker thread while a timer moves the
// progress bar; leaving the done view raises KLPSE_AfterUninstall.
#pragma once

#include "Button.h"
#include "Container.h"
#include "Label.h"
#include "Progress.h"
#include "WindowBase.h"
#include "WizardControls.h"

namespace klp {

// Posted by the worker when KLPSE_OnUninstall has returned.
constexpr UINT WM_UNINSTALL_DONE = WM_USER + 10009;
constexpr UINT kUninstallProgressTimer = 1991;

class CDlgUninstall : public ui::CWindowBase {
 public:
  CDlgUninstall() = default;

  void Notify(ui::TNotify& msg) override;

 protected:
  std::wstring QueryClassName() const override { return L"CDlgUninstall"; }
  std::wstring QueryLayoutFile() const override { return L"Layout/Uninstall.xml"; }
  void OnWindowReady() override;
  LRESULT OnCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void OnWindowDestroyed() override;

 private:
  void BindControls();
  void OnCloseClick();
  void StartUninstall();
  static DWORD WINAPI UninstallWorker(LPVOID window);
  void OnProgressTick();
  void ShowProgress(int value);
  void ShowDone();
  void Finish();

  WizardIcons icons_;
  bool running_ = false;
  bool done_ = false;
  bool finished_ = false;

  ui::CTabLayout* m_pTabMainCtrl = nullptr;
  ui::CVerticalLayout* m_pVertConfirmViewCtrl = nullptr;
  ui::CVerticalLayout* m_pVertUninstallViewCtrl = nullptr;
  ui::CVerticalLayout* m_pVertDoneViewCtrl = nullptr;
  ui::CHorizontalLayout* m_pHorizCaptionBtnCtrl = nullptr;
  ui::CLabel* m_pLabelConfirmTextCtrl = nullptr;
  ui::CProgress* m_pProgressCtrl = nullptr;
  ui::CLabel* m_pLabelUninstallValueCtrl = nullptr;
};

}  // namespace klp
