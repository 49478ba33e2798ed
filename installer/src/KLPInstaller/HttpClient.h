// The two HTTPS requests of the offer information download: a small text
// and a file. Both verify the server's certificate and host name against the
// given roots, accept only HTTPS (also when redirected) and are bounded in
// time, so a silent server cannot hold the start-up for long.
#pragma once

#include <string>
#include <vector>

namespace klp {

class HttpClient {
 public:
  static constexpr long kConnectTimeoutSeconds = 13;   // name lookup, TCP and TLS handshake
  static constexpr long kTransferTimeoutSeconds = 15;  // the whole request
  static constexpr size_t kMaxTextBytes = 1024 * 1024;
  static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

  // Result codes besides libcurl's (which are returned as they are). A code
  // of our own lies outside libcurl's range, so a trace or a caller can tell
  // a file that could not be made from a failed transfer.
  static constexpr int kNoHandle = 2;      // no easy handle: libcurl's own CURLE_FAILED_INIT
  static constexpr int kCannotOpen = -1;   // the target file cannot be created

  // `trustedPem`: the certificate authorities, PEM (see TrustedRoots.h).
  explicit HttpClient(std::string trustedPem);

  // GET `url`, the body appended to `body`. 0 on success; a status of 400 or
  // more fails.
  int HttpGetText(const std::string& url, std::string& body) const;

  // GET `url` (its query percent-encoded, see UrlQuery.h) into `file`, with
  // the extra request header lines. The file is deleted when this fails.
  int HttpDownloadFile(const std::string& url, const std::wstring& file,
                       const std::vector<std::string>& headers) const;

 private:
  std::string trustedPem_;
};

}  // namespace klp
