// The offer fetched in the background while a small window says so: a
// downloader package may wait half a minute for its service, and meanwhile
// the user sees that the installer runs, and a second start finds it.
#pragma once

#include "OfferInfo.h"

namespace klp {

// FetchOfferInfo; when the configuration names an offered product, on a
// worker thread while the waiting window shows.
OfferInfo FetchOfferShowingAWait(KLPScriptEngine& engine);

}  // namespace klp
