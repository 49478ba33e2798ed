// The install run: the worker thread with the two long events, the
// time-driven progress bar, the rotating background and the finish.
#include <cstdio>
#include <mutex>

#include "DlgInstall.h"
#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "ModuleResource.h"
#include "WinHandles.h"
#include "WizardRules.h"

namespace klp {
namespace {

// Process-wide: which of the four installing pictures shows.
int g_backgroundCounter = 0;

// The bar is driven by time, as the install events report no progress of
// their own: 2 % every 300 ms crosses it in 15 s, and it then waits short
// of the end until the worker has returned.
constexpr UINT kProgressTickMs = 300;
constexpr int kProgressStep = 2;
// Each installing picture stays long enough to be looked at.
constexpr UINT kBackgroundShowMs = 2000;

uint64_t PayloadSize() {
  ModuleResource payload;
  return payload.Load(L"_7Z", ResourceName::Text(L"APP.7Z")) ? payload.size() : 0;
}

void InstallEvents() {
  CInstallMgr& events = CInstallMgr::Instance();
  events.KLPSE_OnInstall();
  events.KLPSE_BeforeComplete();
}

}  // namespace

const WizardTraits CDlgInstall::kRunTraits = {
    L"安装", WM_INSTALL_DONE, &InstallEvents, kProgressTimer, kProgressTickMs, kProgressStep,
};

void CDlgInstall::StartInstall() {
  if (!tabMain_ || !installView_ || !progress_ || !captionButtons_) return;
  tabMain_->SelectItem(installView_);
  captionButtons_->SetVisible(false);
  KLPScriptEngine::Instance().SetGlobalInt("global_install_progress_elapse", ProgressElapse(PayloadSize()));
  // Without the worker the install fails as its step fails: the base tells
  // the user and the installer ends.
  if (!StartWorker()) return;
  StartTimedProgress();
  if (!downloaderMode_) installView_->SetTimer(kBackgroundTimer, kBackgroundShowMs);
}

void CDlgInstall::OnWorkerDone() {
  StoreProgressPos();  // the events are over: a held value can go in now
  if (progress_) progress_->SetValue(progress_->GetMaxValue());
}

void CDlgInstall::StoreProgressPos() {
  if (pendingProgressPos_ < 0) return;
  // The script state admits one thread at a time. While the worker is
  // inside an event it holds the install lock; waiting for it here would
  // stop the ticks for the whole event, so the value waits instead and
  // goes in at a later tick or when the worker reports back.
  std::unique_lock<std::recursive_mutex> hold(CInstallMgr::Instance().Lock(), std::try_to_lock);
  if (!hold.owns_lock()) return;
  KLPScriptEngine::Instance().SetGlobalInt("global_install_progress_pos", pendingProgressPos_);
  pendingProgressPos_ = -1;
}

void CDlgInstall::OnBackgroundTimer() {
  g_backgroundCounter = (g_backgroundCounter + 1) % 4;
  wchar_t image[64];
  _snwprintf(image, 63, L"Image/InstallBk%d.png", g_backgroundCounter);
  image[63] = L'\0';
  installView_->SetBkImage(image);
}

std::wstring CDlgInstall::ProgressWording() const { return upgrade_ ? L"正在升级，请稍等..." : L"安装中..."; }

void CDlgInstall::OnProgressTicked() {
  pendingProgressPos_ = progress_->GetValue();
  StoreProgressPos();
  if (progress_->GetValue() >= progress_->GetMaxValue() && tabMain_ && startButton_ && captionButtons_ &&
      installView_) {
    CompleteRun();
  }
}

void CDlgInstall::CompleteRun() {
  if (!downloaderMode_) installView_->KillTimer(kBackgroundTimer);
  StopTimedProgress();
  progress_->SetValue(progress_->GetMaxValue());
  ShowProgressText();
  RedrawWindow(GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  captionButtons_->SetVisible(true);
  BringToFront();
  if (!downloaderMode_ && KLPScriptEngine::Instance().GetGlobalBool("global_show_completewindow")) {
    tabMain_->SelectItem(completeView_);
    startButton_->SetFocus();
  } else {
    FinishInstall();
  }
}

void CDlgInstall::BringToFront() {
  HWND window = GetHWND();
  const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const DWORD self = GetCurrentThreadId();
  const bool attached = foreground && foreground != self && AttachThreadInput(self, foreground, TRUE);
  ::ShowWindow(window, SW_SHOWNORMAL);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window);
  if (attached) AttachThreadInput(self, foreground, FALSE);
}

void CDlgInstall::FinishInstall() {
  ShowWindow(false);
  CInstallMgr::Instance().KLPSE_AfterComplete();
  Close(1);
}

}  // namespace klp
