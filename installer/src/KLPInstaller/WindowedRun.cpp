#include "WindowedRun.h"

#include "DlgInstall.h"
#include "KLPScriptEngine.h"
#include "OfferWait.h"
#include "WizardStartUp.h"

namespace klp {

void RunWindowed(HINSTANCE instance) {
  // Before the window: the wizard's layout depends on the offer.
  const OfferInfo offer = FetchOfferShowingAWait(KLPScriptEngine::Instance());

  if (!PrepareWizardKit(instance)) return;
  CDlgInstall wizard(offer.downloaderMode, offer.name, offer.logoFile);
  RunWizard(wizard);
}

}  // namespace klp
