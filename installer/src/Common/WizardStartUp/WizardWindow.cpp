#include "WizardWindow.h"

#include <memory>

#include "DebugOutput.h"
#include "KLPScriptEngine.h"
#include "KitSession.h"
#include "WinHandles.h"

namespace klp {
namespace {

// What the worker needs, owned by it: the wizard object is not touched from
// its thread.
struct WorkerJob {
  HWND window;
  UINT doneMessage;
  void (*events)();
};

}  // namespace

WizardWindow::WorkerStarter WizardWindow::startWorker = [](LPTHREAD_START_ROUTINE routine, void* argument) {
  return CreateThread(nullptr, 0, routine, argument, 0, nullptr);
};

std::wstring WizardWindow::ProductName() const {
  return KLPScriptEngine::Instance().GetGlobalString("global_product_name");
}

void WizardWindow::SetTitleAndIcons() {
  SetWindowTextW(GetHWND(), (ProductName() + traits_.action).c_str());
  icons_.Apply(GetHWND(), KLPScriptEngine::Instance().GetGlobalBool("global_old_icon"));
}

void WizardWindow::ScaleAndCentre() {
  ui::CPaintManager::SetAllDPI(ui::RoundDownDpi(ui::WindowDpi(GetHWND())));
  CenterWindow();
}

bool WizardWindow::StartWorker() {
  auto job = std::make_unique<WorkerJob>(WorkerJob{GetHWND(), traits_.doneMessage, traits_.workerEvents});
  // Detached: it reports back by message, so its handle goes back at once.
  const UniqueHandle worker(startWorker(&WizardWindow::WorkerMain, job.get()));
  if (!worker) {
    KLP_REPORT_FAILURE(L"CreateThread failed!");
    const std::wstring action = traits_.action;
    const std::wstring text = action + L"程序无法开始" + action + L"，将退出！";
    const std::wstring caption = ProductName() + L" - " + action;
    MessageBoxW(GetHWND(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    Close(2);
    return false;
  }
  job.release();  // the thread's now
  working_ = true;
  return true;
}

DWORD WINAPI WizardWindow::WorkerMain(LPVOID argument) {
  const std::unique_ptr<WorkerJob> job(static_cast<WorkerJob*>(argument));
  job->events();
  PostMessageW(job->window, job->doneMessage, 0, 0);
  return 0;
}

void WizardWindow::StartTimedProgress() {
  if (!progress_) return;
  progress_->SetValue(0);
  // The layout's placeholder percentage would be read out (and shown) until
  // the first tick.
  ShowProgressText();
  progress_->SetTimer(traits_.progressTimer, traits_.progressTickMs);
}

void WizardWindow::StopTimedProgress() {
  if (progress_) progress_->KillTimer(traits_.progressTimer);
}

void WizardWindow::TickProgress() {
  // The bar creeps towards the end and waits short of its last step: only
  // the done message takes it there.
  const int next = progress_->GetValue() + traits_.progressStep;
  if (next < progress_->GetMaxValue() - 1) progress_->SetValue(next);
  ShowProgressText();
  OnProgressTicked();
}

void WizardWindow::ShowProgressText() {
  if (!progressLabel_) return;
  const int value = progress_ ? progress_->GetValue() : 0;
  progressLabel_->SetText(ProgressWording() + L"  (" + std::to_wstring(value) + L"%)");
}

void WizardWindow::Notify(ui::TNotify& msg) {
  if (msg.type == L"timer" && progress_ && msg.sender == progress_ && msg.wParam == traits_.progressTimer) {
    return TickProgress();
  }
  ui::CWindowBase::Notify(msg);
}

LRESULT WizardWindow::OnCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = false;
  if (msg == traits_.doneMessage) {
    handled = true;
    working_ = false;
    OnWorkerDone();
    return 0;
  }
  if (msg == WM_CLOSE && working_) {
    // Alt+F4, the taskbar's "Close window", another program's WM_CLOSE:
    // closing now would end the process under the running worker.
    handled = true;
    return 0;
  }
  return OnWizardMessage(msg, wParam, lParam, handled);
}

LRESULT WizardWindow::OnWizardMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

void WizardWindow::OnWindowDestroyed() {
  PostQuitMessage(0);
  ui::CWindowBase::OnWindowDestroyed();
}

}  // namespace klp
