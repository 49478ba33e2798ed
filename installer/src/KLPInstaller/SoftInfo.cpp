#include "SoftInfo.h"

#include <windows.h>

#include <utility>

#include "DebugOutput.h"
#include "HttpClient.h"
#include "OfferJson.h"
#include "TextConvert.h"
#include "TrustedRoots.h"
#include "UrlQuery.h"

namespace klp {

// The offer lines go to the debugger as 8-bit text (DebugTextAnsi).
SoftInfo::SoftInfo(std::string id, OfferService service) : id_(std::move(id)), service_(std::move(service)) {}

bool SoftInfo::FetchSoftInfo() { return GetSoftInfoByNet() && DownSoftIco(); }

const std::string& SoftInfo::TrustedRoots() {
  if (!rootsLoaded_) {
    trustedPem_ = TrustedRootsPem(service_.caFile);
    rootsLoaded_ = true;
  }
  return trustedPem_;
}

bool SoftInfo::GetSoftInfoByNet() {
  if (service_.host.empty()) return false;
  // Ids are plain words; encoding keeps anything else from changing the query.
  const std::string url = "https://" + service_.host + "/api/soft/info?id=" + EncodeQueryValue(id_);
  std::string body;
  if (HttpClient(TrustedRoots()).HttpGetText(url, body) != 0) return false;
  DebugTextAnsi("GetSoftInfoByNet [%s]", body.c_str());

  OfferFields fields;
  if (ReadOfferJson(body, fields)) {
    title_ = Utf8ToWide(fields.title);
    logo_url_ = fields.logo;
  }
  return true;  // an unreadable body leaves the logo address empty, which stops DownSoftIco
}

bool SoftInfo::DownSoftIco() {
  if (logo_url_.empty()) {
    DebugTextAnsi("DownSoftIco logo_url_ len");
    return false;
  }
  std::wstring file;
  if (!GetTempLogoPath(file)) {
    DebugTextAnsi("DownSoftIco GetTempLogoPath FALSE");
    return false;
  }
  const int result = HttpClient(TrustedRoots()).HttpDownloadFile(logo_url_, file, {});
  if (result != 0) {
    DebugTextAnsi("Download false [%d] [%s] [%s]", result, WideToAnsi(file).c_str(), logo_url_.c_str());
    return false;
  }
  logo_path_ = file;
  return true;
}

bool SoftInfo::GetTempLogoPath(std::wstring& file) {
  if (!logoFolder_) logoFolder_ = PrivateTempFolder::Create(L"LOG");
  if (!logoFolder_) return false;
  wchar_t name[MAX_PATH] = L"";
  if (GetTempFileNameW(logoFolder_.path().c_str(), L"LOGO", 0, name) == 0) return false;
  // Only the name is wanted: the download creates the file again.
  DeleteFileW(name);
  file = name;
  return true;
}

}  // namespace klp
