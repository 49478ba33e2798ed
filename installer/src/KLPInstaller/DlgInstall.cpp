#include "DlgInstall.h"


#include <utility>

#include "ExplorerLaunch.h"
#include "KLPScriptEngine.h"
#include "KitSession.h"
#include "SkinResources.h"
#include "WizardControls.h"
#include "WizardRules.h"

namespace klp {
namespace {

const wchar_t kDesktopPage[] = L"https://desktop.corvo.example/?navlink=corvoaz";
const wchar_t kCalendarPage[] = L"https://calendar.corvo.example/?navlink=corvoaz";

}  // namespace

CDlgInstall::CDlgInstall(bool downloaderMode, std::wstring offeredName, std::wstring offeredLogoFile)
    : downloaderMode_(downloaderMode),
      offeredName_(std::move(offeredName)),
      offeredLogoFile_(std::move(offeredLogoFile)) {}

CDlgInstall::~CDlgInstall() = default;

std::wstring CDlgInstall::QueryLayoutFile() const {
  return downloaderMode_ ? L"Layout/Layout_soft.xml" : L"Layout/Layout.xml";
}

void CDlgInstall::OnWindowReady() {
  SetTitleAndIcons();
  BindControls();
  if (downloaderMode_) ShowOfferedProduct();
  InitOptions();
  ScaleAndCentre();
  upgrade_ = KLPScriptEngine::Instance().GetGlobalBool("global_update_install");
  if (!downloaderMode_ && upgrade_ && m_pBtnInstallCtrl) m_pBtnInstallCtrl->Activate();
}

void CDlgInstall::SetTitleAndIcons() {
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  const std::wstring title = engine.GetGlobalString("global_product_name") + L"安装";
  SetWindowTextW(GetHWND(), title.c_str());
  icons_.Apply(GetHWND(), engine.GetGlobalBool("global_old_icon"));
}

void CDlgInstall::BindControls() {
  ui::CPaintManager& pm = PaintManager();
  Bind(m_pTabMainCtrl, pm, nullptr, L"TabMain", L"m_pTabMainCtrl");
  Bind(m_pVertInitViewCtrl, pm, nullptr, L"VertInitView", L"m_pVertInitViewCtrl");
  Bind(m_pVertInstallViewCtrl, pm, nullptr, L"VertInstallView", L"m_pVertInstallViewCtrl");
  Bind(m_pVertCompleteViewCtrl, pm, nullptr, L"VertCompleteView", L"m_pVertCompleteViewCtrl");
  Bind(m_pHorizCaptionBtnCtrl, pm, nullptr, L"HorizCaptionBtn", L"m_pHorizCaptionBtnCtrl");
  ui::CControl* init = m_pVertInitViewCtrl;
  Bind(m_pCheckLicenceCtrl, pm, init, L"CheckLicenceCtrl", L"m_pCheckLicenceCtrl");
  Bind(m_pBtnInstallCtrl, pm, init, L"BtnInstall", L"m_pBtnInstallCtrl");
  Bind(m_pEditInstallPathCtrl, pm, init, L"EditInstallPath", L"m_pEditInstallPathCtrl");
  Bind(m_pCheckSetDefaultCtrl, pm, init, L"CheckSetDefaultCtrl", L"m_pCheckSetDefaultCtrl");
  Bind(m_pCheckStartMenuShortcutCtrl, pm, init, L"CheckStartMenuShortcutCtrl", L"m_pCheckStartMenuShortcutCtrl");
  Bind(m_pCheckQuickLaunchCtrl, pm, init, L"CheckQuickLaunchCtrl", L"m_pCheckQuickLaunchCtrl");
  Bind(m_pCheckShouldStartWithWindowsCtrl, pm, init, L"CheckShouldStartWithWindowsCtrl",
       L"m_pCheckShouldStartWithWindowsCtrl");
  Bind(m_pProgressCtrl, pm, m_pVertInstallViewCtrl, L"ProgressInstall", L"m_pProgressCtrl");
  Bind(m_pLabelInstallValueCtrl, pm, m_pVertInstallViewCtrl, L"LabelInstallValue", L"m_pLabelInstallValueCtrl");
  Bind(m_pBtnUseCtrl, pm, m_pVertCompleteViewCtrl, L"BtnStart", L"m_pBtnUseCtrl");
}

void CDlgInstall::ShowOfferedProduct() {
  auto bitmap = std::make_shared<Gdiplus::Bitmap>(offeredLogoFile_.c_str());
  if (bitmap->GetLastStatus() == Gdiplus::Ok) logo_ = std::move(bitmap);
  for (ui::CControl* view : {static_cast<ui::CControl*>(m_pVertInitViewCtrl), static_cast<ui::CControl*>(m_pVertInstallViewCtrl)}) {
    if (!view) continue;
    if (ui::CControl* control = ui::CPaintManager::FindSubControl(view, L"softlogo")) {
      if (logo_) control->SetBkBitmap(logo_);
    }
    if (auto* label = dynamic_cast<ui::CLabel*>(ui::CPaintManager::FindSubControl(view, L"softname"))) {
      label->SetText(offeredName_);
    }
  }
}

void CDlgInstall::ScaleAndCentre() {
  ui::CPaintManager::SetAllDPI(ui::RoundDownDpi(ui::WindowDpi(GetHWND())));
  CenterWindow();
}

void CDlgInstall::Notify(ui::TNotify& msg) {
  const std::wstring sender = msg.sender ? msg.sender->GetName() : L"";
  if (msg.type == L"click") {
    if (sender == L"BtnClose") return OnCloseClick();
    if (sender == L"BtnLicenceLink") return OnLicenceLinkClick();
    if (sender == L"BtnQXDestopLink") {
      OpenThroughExplorer(kDesktopPage);
      return;
    }
    if (sender == L"BtnQXCalendarLink") {
      OpenThroughExplorer(kCalendarPage);
      return;
    }
    if (sender == L"BtnInstall") return OnInstallClick();
    if (sender == L"BtnSelectPath") return OnSelectPathClick();
    if (sender == L"BtnStart") return OnStartClick();
  } else if (msg.type == L"selectchanged" && sender == L"CheckLicenceCtrl") {
    return OnLicenceSelectChanged();
  } else if (msg.type == L"timer") {
    return OnWizardTimer(msg);
  }
  ui::CWindowBase::Notify(msg);
}

void CDlgInstall::OnCloseClick() {
  if (m_pVertCompleteViewCtrl && m_pVertCompleteViewCtrl->IsVisible()) {
    Close(1);
    return;
  }
  if (MessageBoxW(GetHWND(), L"您确定要退出安装程序？", L"提醒", MB_OKCANCEL | MB_ICONWARNING) == IDOK) Close(2);
}

void CDlgInstall::OnLicenceLinkClick() {
  const std::wstring url = KLPScriptEngine::Instance().GetGlobalString("global_licence_url");
  OpenThroughExplorer(url);
}

void CDlgInstall::OnLicenceSelectChanged() {
  if (m_pCheckLicenceCtrl && m_pBtnInstallCtrl) m_pBtnInstallCtrl->SetEnabled(m_pCheckLicenceCtrl->IsSelected());
}

LRESULT CDlgInstall::OnCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = false;
  if (msg == WM_ENTERSIZEMOVE || msg == WM_EXITSIZEMOVE || msg == WM_WINDOWPOSCHANGING) {
    SizeMoveMessage(msg, lParam);
  } else if (msg == WM_CLOSE && installing_) {
    // Alt+F4, the taskbar's "Close window", another program's WM_CLOSE:
    // closing now would end the process under the running worker.
    handled = true;
  } else if (msg == WM_INSTALL_DONE) {
    handled = true;
    installing_ = false;
    StoreProgressPos();  // the events are over: a held value can go in now
    if (m_pProgressCtrl) m_pProgressCtrl->SetValue(m_pProgressCtrl->GetMaxValue());
  }
  return 0;
}

void CDlgInstall::SizeMoveMessage(UINT msg, LPARAM lParam) {
  if (msg == WM_ENTERSIZEMOVE) {
    RECT rc;
    GetWindowRect(GetHWND(), &rc);
    savedWidth_ = rc.right - rc.left;
    savedHeight_ = rc.bottom - rc.top;
    sizeLocked_ = PaintManager().GetSizeBox() == ui::Edges{};
  } else if (msg == WM_EXITSIZEMOVE) {
    sizeLocked_ = false;
  } else if (sizeLocked_ && lParam) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if ((pos->flags & SWP_NOSIZE) || savedWidth_ <= 0 || savedHeight_ <= 0) return;
    if (pos->cx == savedWidth_ && pos->cy == savedHeight_) return;
    int tolerance = 2 * (GetSystemMetrics(SM_CXPADDEDBORDER) + GetSystemMetrics(SM_CXFRAME));
    if (tolerance <= 0) tolerance = 8;
    if (AcceptScaledSize(savedWidth_, savedHeight_, pos->cx, pos->cy, tolerance)) {
      savedWidth_ = pos->cx;
      savedHeight_ = pos->cy;
    } else {
      pos->cx = savedWidth_;
      pos->cy = savedHeight_;
    }
  }
}

void CDlgInstall::OnWindowDestroyed() {
  PostQuitMessage(0);
  ui::CWindowBase::OnWindowDestroyed();
}

}  // namespace klp
