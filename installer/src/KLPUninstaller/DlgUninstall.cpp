#include "DlgUninstall.h"

#include "InstallMgr.h"

namespace klp {
namespace {

void UninstallEvents() { CInstallMgr::Instance().KLPSE_OnUninstall(); }

// The uninstall event reports no progress of its own, so the bar moves by
// time: 1 % every 200 ms takes it to its last step in 20 s, where it waits;
// it shows done only when the script has returned.
constexpr WizardTraits kRunTraits = {
    L"卸载", WM_UNINSTALL_DONE, &UninstallEvents, kUninstallProgressTimer, 200, 1,
};

}  // namespace

CDlgUninstall::CDlgUninstall() : WizardWindow(kRunTraits) {}

void CDlgUninstall::OnWindowReady() {
  SetTitleAndIcons();
  BindControls();
  if (confirmText_) confirmText_->SetText(L"确定要卸载" + ProductName() + L"吗？");
  ScaleAndCentre();
}

void CDlgUninstall::BindControls() {
  ui::CPaintManager& pm = PaintManager();
  Bind(tabMain_, pm, nullptr, L"TabMain", L"m_pTabMainCtrl");
  Bind(confirmView_, pm, nullptr, L"VertConfirmView", L"m_pVertConfirmViewCtrl");
  Bind(uninstallView_, pm, nullptr, L"VertUninstallView", L"m_pVertUninstallViewCtrl");
  Bind(doneView_, pm, nullptr, L"VertDoneView", L"m_pVertDoneViewCtrl");
  Bind(captionButtons_, pm, nullptr, L"HorizCaptionBtn", L"m_pHorizCaptionBtnCtrl");
  Bind(confirmText_, pm, confirmView_, L"LabelConfirmText", L"m_pLabelConfirmTextCtrl");
  Bind(progress_, pm, uninstallView_, L"ProgressUninstall", L"m_pProgressCtrl");
  Bind(progressLabel_, pm, uninstallView_, L"LabelUninstallValue", L"m_pLabelUninstallValueCtrl");
}

void CDlgUninstall::Notify(ui::TNotify& msg) {
  const std::wstring sender = msg.sender ? msg.sender->GetName() : L"";
  if (msg.type == L"click") {
    if (sender == L"BtnClose" || sender == L"BtnCancel") return OnCloseClick();
    if (sender == L"BtnUninstall") return StartUninstall();
    if (sender == L"BtnFinish") return Finish();
  }
  WizardWindow::Notify(msg);
}

void CDlgUninstall::OnCloseClick() {
  if (done_) return Finish();
  if (!Working()) Close(2);  // nothing has changed yet: leaving is cancelling
}

void CDlgUninstall::StartUninstall() {
  if (Working() || done_ || !tabMain_ || !uninstallView_ || !progress_) return;
  tabMain_->SelectItem(uninstallView_);
  if (captionButtons_) captionButtons_->SetVisible(false);
  // Without the worker KLPSE_OnUninstall never runs: the base tells the
  // user and the uninstaller ends, as the installer does.
  if (!StartWorker()) return;
  StartTimedProgress();
}

void CDlgUninstall::OnWorkerDone() {
  done_ = true;
  StopTimedProgress();
  if (progress_) progress_->SetValue(progress_->GetMaxValue());
  ShowProgressText();
  if (captionButtons_) captionButtons_->SetVisible(true);
  if (tabMain_ && doneView_) tabMain_->SelectItem(doneView_);
}

LRESULT CDlgUninstall::OnWizardMessage(UINT msg, WPARAM, LPARAM, bool& handled) {
  // After the run closing is finishing (the base refuses it during the run).
  handled = msg == WM_CLOSE && done_ && !finished_;
  if (handled) Finish();
  return 0;
}

void CDlgUninstall::Finish() {
  // The last event runs however the done view is left: it removes the
  // uninstaller's own files.
  if (finished_) return;
  finished_ = true;
  ShowWindow(false);
  CInstallMgr::Instance().KLPSE_AfterUninstall();
  Close(1);
}

}  // namespace klp
