// The install run: the worker thread with the two long events, the
// time-driven progress bar, the rotating background and the finish.
#include <cstdio>
#include <mutex>

#include "DebugOutput.h"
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

}  // namespace

CDlgInstall::WorkerStarter CDlgInstall::startWorker = [](LPTHREAD_START_ROUTINE routine, void* argument) {
  return CreateThread(nullptr, 0, routine, argument, 0, nullptr);
};

void CDlgInstall::StartInstall() {
  if (!m_pTabMainCtrl || !m_pVertInstallViewCtrl || !m_pProgressCtrl || !m_pHorizCaptionBtnCtrl) return;
  m_pTabMainCtrl->SelectItem(m_pVertInstallViewCtrl);
  m_pHorizCaptionBtnCtrl->SetVisible(false);
  KLPScriptEngine::Instance().SetGlobalInt("global_install_progress_elapse", ProgressElapse(PayloadSize()));
  const UniqueHandle worker(startWorker(&CDlgInstall::InstallWorker, GetHWND()));
  if (!worker) {
    // Without the worker nothing would ever end the run: it fails as the
    // install step fails, with a message and the end of the installer.
    KLP_REPORT_FAILURE(L"CreateThread failed!");
    const std::wstring caption = KLPScriptEngine::Instance().GetGlobalString("global_product_name") + L" - 安装";
    MessageBoxW(GetHWND(), L"安装程序无法开始安装，将退出！", caption.c_str(), MB_OK | MB_ICONERROR);
    Close(2);
    return;
  }
  installing_ = true;
  m_pProgressCtrl->SetValue(0);
  // The layout's placeholder percentage would be read out (and shown) until
  // the first tick.
  UpdateProgressLabel();
  m_pProgressCtrl->SetTimer(kProgressTimer, kProgressTickMs);
  if (!downloaderMode_) m_pVertInstallViewCtrl->SetTimer(kBackgroundTimer, kBackgroundShowMs);
}

DWORD WINAPI CDlgInstall::InstallWorker(LPVOID window) {
  // A script error ends the process in the engine's handler; nothing else
  // of the wizard is touched from this thread.
  CInstallMgr& events = CInstallMgr::Instance();
  events.KLPSE_OnInstall();
  events.KLPSE_BeforeComplete();
  PostMessageW(static_cast<HWND>(window), WM_INSTALL_DONE, 0, 0);
  return 0;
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

void CDlgInstall::OnWizardTimer(ui::TNotify& msg) {
  if (msg.sender && msg.sender == m_pVertInstallViewCtrl && msg.wParam == kBackgroundTimer) {
    g_backgroundCounter = (g_backgroundCounter + 1) % 4;
    wchar_t image[64];
    _snwprintf(image, 63, L"Image/InstallBk%d.png", g_backgroundCounter);
    image[63] = L'\0';
    m_pVertInstallViewCtrl->SetBkImage(image);
    return;
  }
  if (!msg.sender || msg.sender != m_pProgressCtrl || msg.wParam != kProgressTimer) return;
  const int max = m_pProgressCtrl->GetMaxValue();
  const int next = m_pProgressCtrl->GetValue() + kProgressStep;
  if (next < max) m_pProgressCtrl->SetValue(next);
  UpdateProgressLabel();
  pendingProgressPos_ = m_pProgressCtrl->GetValue();
  StoreProgressPos();
  if (m_pProgressCtrl->GetValue() >= max && m_pTabMainCtrl && m_pBtnUseCtrl && m_pHorizCaptionBtnCtrl &&
      m_pVertInstallViewCtrl) {
    CompleteRun();
  }
}

void CDlgInstall::UpdateProgressLabel() {
  if (!m_pLabelInstallValueCtrl) return;
  wchar_t text[128];
  _snwprintf(text, 127, upgrade_ ? L"正在升级，请稍等...  (%d%%)" : L"安装中...  (%d%%)",
             m_pProgressCtrl ? m_pProgressCtrl->GetValue() : 0);
  text[127] = L'\0';
  m_pLabelInstallValueCtrl->SetText(text);
}

void CDlgInstall::CompleteRun() {
  if (!downloaderMode_) m_pVertInstallViewCtrl->KillTimer(kBackgroundTimer);
  m_pProgressCtrl->KillTimer(kProgressTimer);
  m_pProgressCtrl->SetValue(m_pProgressCtrl->GetMaxValue());
  UpdateProgressLabel();
  RedrawWindow(GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  m_pHorizCaptionBtnCtrl->SetVisible(true);
  BringToFront();
  if (!downloaderMode_ && KLPScriptEngine::Instance().GetGlobalBool("global_show_completewindow")) {
    m_pTabMainCtrl->SelectItem(m_pVertCompleteViewCtrl);
    m_pBtnUseCtrl->SetFocus();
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
