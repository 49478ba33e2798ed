#include "DlgUninstall.h"

#include <cwchar>

#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "KitSession.h"
#include "WinHandles.h"

namespace klp {
namespace {

// The uninstall event reports no progress of its own, so the bar moves by
// time: 1 % every 200 ms takes it to its last step in 20 s, where it waits;
// it shows done only when the script has returned.
constexpr UINT kProgressTickMs = 200;

}  // namespace

void CDlgUninstall::OnWindowReady() {
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  const std::wstring product = engine.GetGlobalString("global_product_name");
  SetWindowTextW(GetHWND(), (product + L"卸载").c_str());
  icons_.Apply(GetHWND(), engine.GetGlobalBool("global_old_icon"));
  BindControls();
  if (m_pLabelConfirmTextCtrl) m_pLabelConfirmTextCtrl->SetText(L"确定要卸载" + product + L"吗？");
  ui::CPaintManager::SetAllDPI(ui::RoundDownDpi(ui::WindowDpi(GetHWND())));
  CenterWindow();
}

void CDlgUninstall::BindControls() {
  ui::CPaintManager& pm = PaintManager();
  Bind(m_pTabMainCtrl, pm, nullptr, L"TabMain", L"m_pTabMainCtrl");
  Bind(m_pVertConfirmViewCtrl, pm, nullptr, L"VertConfirmView", L"m_pVertConfirmViewCtrl");
  Bind(m_pVertUninstallViewCtrl, pm, nullptr, L"VertUninstallView", L"m_pVertUninstallViewCtrl");
  Bind(m_pVertDoneViewCtrl, pm, nullptr, L"VertDoneView", L"m_pVertDoneViewCtrl");
  Bind(m_pHorizCaptionBtnCtrl, pm, nullptr, L"HorizCaptionBtn", L"m_pHorizCaptionBtnCtrl");
  Bind(m_pLabelConfirmTextCtrl, pm, m_pVertConfirmViewCtrl, L"LabelConfirmText", L"m_pLabelConfirmTextCtrl");
  Bind(m_pProgressCtrl, pm, m_pVertUninstallViewCtrl, L"ProgressUninstall", L"m_pProgressCtrl");
  Bind(m_pLabelUninstallValueCtrl, pm, m_pVertUninstallViewCtrl, L"LabelUninstallValue",
       L"m_pLabelUninstallValueCtrl");
}

void CDlgUninstall::Notify(ui::TNotify& msg) {
  const std::wstring sender = msg.sender ? msg.sender->GetName() : L"";
  if (msg.type == L"click") {
    if (sender == L"BtnClose" || sender == L"BtnCancel") return OnCloseClick();
    if (sender == L"BtnUninstall") return StartUninstall();
    if (sender == L"BtnFinish") return Finish();
  } else if (msg.type == L"timer" && msg.sender == m_pProgressCtrl && msg.wParam == kUninstallProgressTimer) {
    return OnProgressTick();
  }
  ui::CWindowBase::Notify(msg);
}

void CDlgUninstall::OnCloseClick() {
  if (done_) return Finish();
  if (!running_) Close(2);  // nothing has changed yet: leaving is cancelling
}

void CDlgUninstall::StartUninstall() {
  if (running_ || done_ || !m_pTabMainCtrl || !m_pVertUninstallViewCtrl || !m_pProgressCtrl) return;
  running_ = true;
  m_pTabMainCtrl->SelectItem(m_pVertUninstallViewCtrl);
  if (m_pHorizCaptionBtnCtrl) m_pHorizCaptionBtnCtrl->SetVisible(false);
  ShowProgress(0);
  m_pProgressCtrl->SetTimer(kUninstallProgressTimer, kProgressTickMs);
  // The thread runs detached: it reports back by message, so its handle is
  // given back at once.
  const UniqueHandle worker(CreateThread(nullptr, 0, &CDlgUninstall::UninstallWorker, GetHWND(), 0, nullptr));
  if (!worker) PostMessageW(GetHWND(), WM_UNINSTALL_DONE, 0, 0);
}

DWORD WINAPI CDlgUninstall::UninstallWorker(LPVOID window) {
  // A script error ends the process in the engine's handler; nothing of the
  // wizard is touched from this thread.
  CInstallMgr::Instance().KLPSE_OnUninstall();
  PostMessageW(static_cast<HWND>(window), WM_UNINSTALL_DONE, 0, 0);
  return 0;
}

void CDlgUninstall::OnProgressTick() {
  // Time-driven: the bar creeps towards the end and only reaches it when
  // the script has returned.
  if (!m_pProgressCtrl) return;
  const int next = m_pProgressCtrl->GetValue() + 1;
  if (next < m_pProgressCtrl->GetMaxValue() - 1) ShowProgress(next);
}

void CDlgUninstall::ShowProgress(int value) {
  if (m_pProgressCtrl) m_pProgressCtrl->SetValue(value);
  if (!m_pLabelUninstallValueCtrl) return;
  wchar_t text[64];
  _snwprintf(text, 63, L"正在卸载...  (%d%%)", m_pProgressCtrl ? m_pProgressCtrl->GetValue() : value);
  text[63] = L'\0';
  m_pLabelUninstallValueCtrl->SetText(text);
}

LRESULT CDlgUninstall::OnCustomMessage(UINT msg, WPARAM, LPARAM, bool& handled) {
  handled = false;
  if (msg == WM_UNINSTALL_DONE) {
    handled = true;
    ShowDone();
  } else if (msg == WM_CLOSE && (running_ || (done_ && !finished_))) {
    // Closing while the worker runs would end the process under it; after
    // the run, closing is finishing.
    handled = true;
    if (!running_) Finish();
  }
  return 0;
}

void CDlgUninstall::ShowDone() {
  running_ = false;
  done_ = true;
  if (m_pProgressCtrl) {
    m_pProgressCtrl->KillTimer(kUninstallProgressTimer);
    ShowProgress(m_pProgressCtrl->GetMaxValue());
  }
  if (m_pHorizCaptionBtnCtrl) m_pHorizCaptionBtnCtrl->SetVisible(true);
  if (m_pTabMainCtrl && m_pVertDoneViewCtrl) m_pTabMainCtrl->SelectItem(m_pVertDoneViewCtrl);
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

void CDlgUninstall::OnWindowDestroyed() {
  PostQuitMessage(0);
  ui::CWindowBase::OnWindowDestroyed();
}

}  // namespace klp
