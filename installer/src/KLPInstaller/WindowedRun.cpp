#include "WindowedRun.h"

#include "DlgInstall.h"
#include "KLPScriptEngine.h"
#include "OfferWait.h"
#include "WizardStartUp.h"

namespace klp {

bool RunWindowed(HINSTANCE instance, std::unique_ptr<CDlgInstall>& wizard) {
  // Before the window: the wizard's layout depends on the offer.
  const OfferInfo offer = FetchOfferShowingAWait(KLPScriptEngine::Instance());

  if (!PrepareWizardKit(instance)) return false;
  wizard = std::make_unique<CDlgInstall>(offer.downloaderMode, offer.name, offer.logoFile);
  RunWizard(*wizard);
  return true;
}

}  // namespace klp
