// The install wizard: options, installing and finished views in one kit
// window. It reads and writes the script's globals, raises the install
// events (two of them on its worker thread) and drives the time-based
// progress bar.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Button.h"
#include "Container.h"
#include "Label.h"
#include "Option.h"
#include "Progress.h"
#include "RichEdit.h"
#include "WizardWindow.h"

namespace klp {

// Posted by the worker when KLPSE_OnInstall and KLPSE_BeforeComplete have
// returned.
constexpr UINT WM_INSTALL_DONE = WM_USER + 10008;
constexpr UINT kBackgroundTimer = 1989;
constexpr UINT kProgressTimer = 1990;

class CDlgInstall : public WizardWindow {
 public:
  CDlgInstall(bool downloaderMode, std::wstring offeredName, std::wstring offeredLogoFile);
  ~CDlgInstall() override;

  void Notify(ui::TNotify& msg) override;

 protected:
  std::wstring QueryClassName() const override { return L"CDlgInstall"; }
  std::wstring QueryLayoutFile() const override;
  void OnWindowReady() override;
  LRESULT OnWizardMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
  std::wstring ProgressWording() const override;
  void OnProgressTicked() override;
  void OnWorkerDone() override;

 private:
  // Set-up.
  void BindControls();
  void ShowOfferedProduct();
  void InitOptions();

  // Notifications.
  void OnCloseClick();
  void OnLicenceLinkClick();
  void OnLicenceSelectChanged();
  void OnSelectPathClick();
  void OnInstallClick();
  void OnStartClick() { FinishInstall(); }
  void OnBackgroundTimer();

  // The run.
  void StartInstall();
  void StoreProgressPos();
  void CompleteRun();
  void FinishInstall();
  void BringToFront();

  void SizeMoveMessage(UINT msg, LPARAM lParam);

  static const WizardTraits kRunTraits;

  bool downloaderMode_;
  std::wstring offeredName_, offeredLogoFile_;
  // The offered product's logo, shared with the controls that show it. It
  // goes with the wizard, while GDI+ is still running.
  std::shared_ptr<Gdiplus::Bitmap> logo_;
  bool upgrade_ = false;
  bool sizeLocked_ = false;
  int savedWidth_ = 0, savedHeight_ = 0;
  // The progress value waiting to be stored into the script state, which
  // only happens while no install event runs (see StoreProgressPos).
  int pendingProgressPos_ = -1;

  ui::CTabLayout* tabMain_ = nullptr;
  ui::CVerticalLayout* initView_ = nullptr;
  ui::CVerticalLayout* installView_ = nullptr;
  ui::CVerticalLayout* completeView_ = nullptr;
  ui::CHorizontalLayout* captionButtons_ = nullptr;
  ui::COption* licenceCheck_ = nullptr;
  ui::CButton* installButton_ = nullptr;
  ui::CRichEdit* installPathEdit_ = nullptr;
  ui::COption* setDefaultCheck_ = nullptr;
  ui::COption* startMenuShortcutCheck_ = nullptr;
  ui::COption* quickLaunchCheck_ = nullptr;
  ui::COption* startWithWindowsCheck_ = nullptr;
  ui::CButton* startButton_ = nullptr;
};

}  // namespace klp
