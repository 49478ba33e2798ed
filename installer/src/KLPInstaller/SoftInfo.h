// The offered product's information: its title and logo, fetched from the
// offer service over HTTPS before the wizard opens.
#pragma once

#include <string>

#include "FolderSecurity.h"

namespace klp {

// Where the offer service is: its host (optionally ":port"; the scheme is
// always HTTPS) and an extra CA file to trust besides the system's roots.
struct OfferService {
  std::string host;
  std::wstring caFile;
};

class SoftInfo {
 public:
  // `id`: the offered product's id (UTF-8).
  SoftInfo(std::string id, OfferService service);

  // The information and then the logo; true when both arrived.
  bool FetchSoftInfo();
  // GET https://<host>/api/soft/info?id=<id>; true when the request
  // succeeded, whatever the body held.
  bool GetSoftInfoByNet();
  // Downloads the logo into a new temporary file; true when it is there.
  bool DownSoftIco();
  // A new unique name, made from the prefix "LOGO", in a folder of this
  // run's own (FolderSecurity.h): the elevated installer reads the logo
  // back, so no other account may swap it.
  bool GetTempLogoPath(std::wstring& file);
  // The logo's folder, for whoever keeps the logo after this object goes.
  PrivateTempFolder TakeLogoFolder() { return std::move(logoFolder_); }

  const std::wstring& title() const { return title_; }
  const std::string& logo_url() const { return logo_url_; }
  const std::wstring& logo_path() const { return logo_path_; }

 private:
  const std::string& TrustedRoots();

  std::string id_;
  OfferService service_;
  std::wstring title_;
  std::string logo_url_;
  std::wstring logo_path_;
  PrivateTempFolder logoFolder_;
  std::string trustedPem_;  // exported once, used by both requests
  bool rootsLoaded_ = false;
};

}  // namespace klp
