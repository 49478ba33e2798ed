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
#include "WindowBase.h"
#include "WizardControls.h"

namespace klp {

// Posted by the worker when KLPSE_OnInstall and KLPSE_BeforeComplete have
// returned.
constexpr UINT WM_INSTALL_DONE = WM_USER + 10008;
constexpr UINT kBackgroundTimer = 1989;
constexpr UINT kProgressTimer = 1990;

class CDlgInstall : public ui::CWindowBase {
 public:
  CDlgInstall(bool downloaderMode, std::wstring offeredName, std::wstring offeredLogoFile);
  ~CDlgInstall() override;

  // How the wizard starts its install worker (CreateThread). Tests replace
  // it to see the wizard when the system refuses a thread.
  using WorkerStarter = HANDLE (*)(LPTHREAD_START_ROUTINE routine, void* argument);
  static WorkerStarter startWorker;

  void Notify(ui::TNotify& msg) override;

 protected:
  std::wstring QueryClassName() const override { return L"CDlgInstall"; }
  std::wstring QueryLayoutFile() const override;
  void OnWindowReady() override;
  LRESULT OnCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void OnWindowDestroyed() override;

 private:
  // Set-up.
  void SetTitleAndIcons();
  void BindControls();
  void ShowOfferedProduct();
  void InitOptions();
  void ScaleAndCentre();

  // Notifications.
  void OnCloseClick();
  void OnLicenceLinkClick();
  void OnLicenceSelectChanged();
  void OnSelectPathClick();
  void OnInstallClick();
  void OnStartClick() { FinishInstall(); }
  void OnWizardTimer(ui::TNotify& msg);

  // The run.
  void StartInstall();
  static DWORD WINAPI InstallWorker(LPVOID window);
  void UpdateProgressLabel();
  void StoreProgressPos();
  void CompleteRun();
  void FinishInstall();
  void BringToFront();

  void SizeMoveMessage(UINT msg, LPARAM lParam);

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
  // The worker is inside the install events: the window must not close
  // (ending the process under it).
  bool installing_ = false;
  WizardIcons icons_;

  ui::CTabLayout* m_pTabMainCtrl = nullptr;
  ui::CVerticalLayout* m_pVertInitViewCtrl = nullptr;
  ui::CVerticalLayout* m_pVertInstallViewCtrl = nullptr;
  ui::CVerticalLayout* m_pVertCompleteViewCtrl = nullptr;
  ui::CHorizontalLayout* m_pHorizCaptionBtnCtrl = nullptr;
  ui::COption* m_pCheckLicenceCtrl = nullptr;
  ui::CButton* m_pBtnInstallCtrl = nullptr;
  ui::CRichEdit* m_pEditInstallPathCtrl = nullptr;
  ui::COption* m_pCheckSetDefaultCtrl = nullptr;
  ui::COption* m_pCheckStartMenuShortcutCtrl = nullptr;
  ui::COption* m_pCheckQuickLaunchCtrl = nullptr;
  ui::COption* m_pCheckShouldStartWithWindowsCtrl = nullptr;
  ui::CProgress* m_pProgressCtrl = nullptr;
  ui::CLabel* m_pLabelInstallValueCtrl = nullptr;
  ui::CButton* m_pBtnUseCtrl = nullptr;
};

}  // namespace klp
