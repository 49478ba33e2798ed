// The uninstall wizard: confirm, uninstalling and done views in one kit
// window (Layout/Uninstall.xml of the skin package). The confirm click
// starts KLPSE_OnUninstall on a worker thread while a timer moves the
// progress bar; leaving the done view raises KLPSE_AfterUninstall.
#pragma once

#include "Button.h"
#include "Container.h"
#include "Label.h"
#include "Progress.h"
#include "WizardWindow.h"

namespace klp {

// Posted by the worker when KLPSE_OnUninstall has returned.
constexpr UINT WM_UNINSTALL_DONE = WM_USER + 10009;
constexpr UINT kUninstallProgressTimer = 1991;

class CDlgUninstall : public WizardWindow {
 public:
  CDlgUninstall();

  void Notify(ui::TNotify& msg) override;

 protected:
  std::wstring QueryClassName() const override { return L"CDlgUninstall"; }
  std::wstring QueryLayoutFile() const override { return L"Layout/Uninstall.xml"; }
  void OnWindowReady() override;
  LRESULT OnWizardMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
  std::wstring ProgressWording() const override { return L"正在卸载..."; }
  void OnWorkerDone() override;

 private:
  void BindControls();
  void OnCloseClick();
  void StartUninstall();
  void Finish();

  bool done_ = false;
  bool finished_ = false;

  ui::CTabLayout* tabMain_ = nullptr;
  ui::CVerticalLayout* confirmView_ = nullptr;
  ui::CVerticalLayout* uninstallView_ = nullptr;
  ui::CVerticalLayout* doneView_ = nullptr;
  ui::CHorizontalLayout* captionButtons_ = nullptr;
  ui::CLabel* confirmText_ = nullptr;
};

}  // namespace klp
