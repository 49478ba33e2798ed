// What the windowed start-up learns about an offered product before the
// wizard opens; the wizard takes it as it is.
#pragma once

#include <string>

#include "FolderSecurity.h"

namespace klp {

class KLPScriptEngine;

struct OfferInfo {
  bool downloaderMode = false;
  std::wstring name;      // the offered product's title; may be empty in downloader mode
  std::wstring logoFile;  // the downloaded logo, in logoFolder
  PrivateTempFolder logoFolder;  // removed with the logo when this goes
};

// When `global_downloader_id` is set, fetches the offer from the service
// named by `global_offer_host` (trusting `global_offer_ca_file` too, when
// set). Downloader mode needs both the information and the logo; anything
// less gives normal mode with empty texts. Either way the mode is written
// to `global_downloader_mode` for the scripts.
OfferInfo FetchOfferInfo(KLPScriptEngine& engine);

}  // namespace klp
