/*
 * Turns the configured product id into a ready offer, or an empty one when a step fails, and
 * records the resulting mode for the scripts.
 */
#include "OfferInfo.h"

#include "KLPScriptEngine.h"
#include "SoftInfo.h"
#include "TextConvert.h"

namespace klp {

OfferInfo FetchOfferInfo(KLPScriptEngine& engine) {
  OfferInfo offer;
  const std::wstring id = engine.GetGlobalString("global_downloader_id");
  if (!id.empty()) {
    OfferService service{WideToUtf8(engine.GetGlobalString("global_offer_host")),
                         engine.GetGlobalString("global_offer_ca_file")};
    SoftInfo info(WideToUtf8(id), std::move(service));
    if (info.FetchSoftInfo()) {
      offer.downloaderMode = true;
      offer.name = info.title();
      offer.logoFile = info.logo_path();
      // Moves the folder's ownership out of `info`, whose end would otherwise remove the logo.
      offer.logoFolder = info.TakeLogoFolder();
    }
  }
  engine.SetGlobalBool("global_downloader_mode", offer.downloaderMode);
  return offer;
}

}  // namespace klp
