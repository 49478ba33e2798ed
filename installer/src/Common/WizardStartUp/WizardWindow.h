// What the install and the uninstall wizard share: the title and icons from
// the script, the DPI scaling, the worker thread that runs the long events
// and reports back by a done message, the bar that moves by time while it
// runs, and the close guard that keeps the window (and so the process)
// alive under the worker.
#pragma once

#include <windows.h>

#include <string>

#include "Label.h"
#include "Progress.h"
#include "WindowBase.h"
#include "WizardControls.h"

namespace klp {

// What sets the two wizards apart in what they share.
struct WizardTraits {
  // The word for the run, "安装" or "卸载": the title is the product's name
  // followed by it, and a refused worker is told in its terms.
  const wchar_t* action;
  // Posted by the worker when its events have returned.
  UINT doneMessage;
  // The long events, run on the worker thread. They touch nothing of the
  // wizard; a script error ends the process in the engine's handler.
  void (*workerEvents)();
  // The run's events report no progress of their own: the bar moves by
  // `progressStep` each `progressTickMs` and waits short of its end until
  // the worker has returned.
  UINT progressTimer;
  UINT progressTickMs;
  int progressStep;
};

class WizardWindow : public ui::CWindowBase {
 public:
  // How the wizard starts its worker (CreateThread). Tests replace it to see
  // the wizard when the system refuses a thread.
  using WorkerStarter = HANDLE (*)(LPTHREAD_START_ROUTINE routine, void* argument);
  static WorkerStarter startWorker;

  void Notify(ui::TNotify& msg) override;

 protected:
  explicit WizardWindow(const WizardTraits& traits) : traits_(traits) {}

  // The product's name from the script; the title and icons; the DPI scale
  // and the centred window.
  std::wstring ProductName() const;
  void SetTitleAndIcons();
  void ScaleAndCentre();

  // Starts the worker. When the system refuses the thread nothing would ever
  // end the run: the user is told, the window closes (code 2, nothing was
  // done), and false comes back.
  bool StartWorker();
  // The worker is inside its events: the window refuses to close.
  bool Working() const { return working_; }

  // The bar from 0 with its label, moved by time from now on.
  void StartTimedProgress();
  void StopTimedProgress();
  void ShowProgressText();

  // The label's words before the percentage.
  virtual std::wstring ProgressWording() const = 0;
  // After each tick of the bar.
  virtual void OnProgressTicked() {}
  // The done message has come: the worker's events have returned.
  virtual void OnWorkerDone() = 0;
  // Messages that neither the done message nor the close guard took.
  virtual LRESULT OnWizardMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

  LRESULT OnCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) final;
  void OnWindowDestroyed() override;

  // Bound by the wizard from its layout.
  ui::CProgress* progress_ = nullptr;
  ui::CLabel* progressLabel_ = nullptr;

 private:
  static DWORD WINAPI WorkerMain(LPVOID job);
  void TickProgress();

  const WizardTraits traits_;
  WizardIcons icons_;
  bool working_ = false;
};

}  // namespace klp
