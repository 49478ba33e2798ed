/*
 * Sets up the install wizard's window and routes what the user does in it. OnWindowReady binds the
 * controls before anything fills or uses them. From then on Notify picks a handler by the sender's
 * name or pointer and leaves the rest to WizardWindow, while OnWizardMessage gets the window
 * messages the base class did not take and uses them to hold the size during a drag. A control the
 * layout lacks stays null, so the handlers test a pointer before using it.
 */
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
    : WizardWindow(kRunTraits),
      downloaderMode_(downloaderMode),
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
  // Comes last, so that whatever the button starts finds the options set, the window scaled and
  // upgrade_ known. In downloader mode the user still has to press it, even for an upgrade.
  if (!downloaderMode_ && upgrade_ && installButton_) installButton_->Activate();
}

void CDlgInstall::BindControls() {
  ui::CPaintManager& pm = PaintManager();
  Bind(tabMain_, pm, nullptr, L"TabMain", L"m_pTabMainCtrl");
  Bind(initView_, pm, nullptr, L"VertInitView", L"m_pVertInitViewCtrl");
  Bind(installView_, pm, nullptr, L"VertInstallView", L"m_pVertInstallViewCtrl");
  Bind(completeView_, pm, nullptr, L"VertCompleteView", L"m_pVertCompleteViewCtrl");
  Bind(captionButtons_, pm, nullptr, L"HorizCaptionBtn", L"m_pHorizCaptionBtnCtrl");
  // The scope for the option controls. If the view itself was not bound this is null, and Bind
  // then searches the whole tree instead of failing for each of them.
  ui::CControl* init = initView_;
  Bind(licenceCheck_, pm, init, L"CheckLicenceCtrl", L"m_pCheckLicenceCtrl");
  Bind(installButton_, pm, init, L"BtnInstall", L"m_pBtnInstallCtrl");
  Bind(installPathEdit_, pm, init, L"EditInstallPath", L"m_pEditInstallPathCtrl");
  Bind(setDefaultCheck_, pm, init, L"CheckSetDefaultCtrl", L"m_pCheckSetDefaultCtrl");
  Bind(startMenuShortcutCheck_, pm, init, L"CheckStartMenuShortcutCtrl", L"m_pCheckStartMenuShortcutCtrl");
  Bind(quickLaunchCheck_, pm, init, L"CheckQuickLaunchCtrl", L"m_pCheckQuickLaunchCtrl");
  Bind(startWithWindowsCheck_, pm, init, L"CheckShouldStartWithWindowsCtrl",
       L"m_pCheckShouldStartWithWindowsCtrl");
  Bind(progress_, pm, installView_, L"ProgressInstall", L"m_pProgressCtrl");
  Bind(progressLabel_, pm, installView_, L"LabelInstallValue", L"m_pLabelInstallValueCtrl");
  Bind(startButton_, pm, completeView_, L"BtnStart", L"m_pBtnUseCtrl");
}

void CDlgInstall::ShowOfferedProduct() {
  auto bitmap = std::make_shared<Gdiplus::Bitmap>(offeredLogoFile_.c_str());
  // A logo file that cannot be read leaves logo_ null: the controls keep the layout's own picture,
  // and the product name is still set.
  if (bitmap->GetLastStatus() == Gdiplus::Ok) logo_ = std::move(bitmap);
  // Both views carry their own logo and name controls under the same names, so each is searched
  // separately. These are optional: a missing one is passed over without a message box.
  for (ui::CControl* view : {static_cast<ui::CControl*>(initView_), static_cast<ui::CControl*>(installView_)}) {
    if (!view) continue;
    if (ui::CControl* control = ui::CPaintManager::FindSubControl(view, L"softlogo")) {
      if (logo_) control->SetBkBitmap(logo_);
    }
    if (auto* label = dynamic_cast<ui::CLabel*>(ui::CPaintManager::FindSubControl(view, L"softname"))) {
      label->SetText(offeredName_);
    }
  }
}

void CDlgInstall::Notify(ui::TNotify& msg) {
  // A notification may come without a sender; the empty name then matches none of the branches
  // below.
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
    // Compared by pointer, with null ruled out first; otherwise a missing sender would equal a
    // view that was never bound.
    return OnLicenceSelectChanged();
  } else if (msg.type == L"timer" && msg.sender && msg.sender == installView_ && msg.wParam == kBackgroundTimer) {
    return OnBackgroundTimer();
  }
  // Also reached by clicks on other controls and by the progress bar's timer, which the base class
  // handles.
  WizardWindow::Notify(msg);
}

void CDlgInstall::OnCloseClick() {
  // On the finished page there is nothing left to abandon, so the window closes with code 1 and no
  // question. Before that the user must confirm, and the code is 2.
  if (completeView_ && completeView_->IsVisible()) {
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
  // The button follows the box both ways: clearing the tick disables it again.
  if (licenceCheck_ && installButton_) installButton_->SetEnabled(licenceCheck_->IsSelected());
}

LRESULT CDlgInstall::OnWizardMessage(UINT msg, WPARAM, LPARAM lParam, bool& handled) {
  // Stays false even when the size was corrected: the changed WINDOWPOS must still go on to the
  // default handling, which applies it.
  handled = false;
  if (msg == WM_ENTERSIZEMOVE || msg == WM_EXITSIZEMOVE || msg == WM_WINDOWPOSCHANGING) SizeMoveMessage(msg, lParam);
  return 0;
}

// One drag runs through three messages: entering records the size and decides whether to lock it,
// each position change is checked against the record, and leaving lifts the lock. Size changes
// outside a drag are therefore not held back.
void CDlgInstall::SizeMoveMessage(UINT msg, LPARAM lParam) {
  if (msg == WM_ENTERSIZEMOVE) {
    RECT rc;
    GetWindowRect(GetHWND(), &rc);
    savedWidth_ = rc.right - rc.left;
    savedHeight_ = rc.bottom - rc.top;
    // Locks only a window whose size box equals a default Edges; with another one, resizing by the
    // user goes through.
    sizeLocked_ = PaintManager().GetSizeBox() == ui::Edges{};
  } else if (msg == WM_EXITSIZEMOVE) {
    sizeLocked_ = false;
  } else if (sizeLocked_ && lParam) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    // With SWP_NOSIZE the system ignores cx and cy, so a plain move needs no check; without a
    // recorded size there is nothing to compare with.
    if ((pos->flags & SWP_NOSIZE) || savedWidth_ <= 0 || savedHeight_ <= 0) return;
    if (pos->cx == savedWidth_ && pos->cy == savedHeight_) return;
    // Allows for the frame on both sides: a padded border of 4 and a frame of 4 give 2 * (4 + 4) =
    // 16. If both metrics come back as 0, 8 is used.
    int tolerance = 2 * (GetSystemMetrics(SM_CXPADDEDBORDER) + GetSystemMetrics(SM_CXFRAME));
    if (tolerance <= 0) tolerance = 8;
    if (AcceptScaledSize(savedWidth_, savedHeight_, pos->cx, pos->cy, tolerance)) {
      // An accepted size becomes the new reference, so later messages of the same drag are
      // measured against it and not against the size at its start.
      savedWidth_ = pos->cx;
      savedHeight_ = pos->cy;
    } else {
      // Rewriting the proposal in place refuses the resize but keeps the move: with 600 by 400
      // recorded, a rejected 700 by 400 goes back to 600 by 400 at the new position.
      pos->cx = savedWidth_;
      pos->cy = savedHeight_;
    }
  }
}

}  // namespace klp
