/*
 * Performs HTTPS GET requests through libcurl, one into a string and one into a file. Each request
 * makes its own easy handle, takes the shared options from SetCommonOptions, and passes a sink on
 * the stack to a write callback that enforces the size limit. The transfer is synchronous, so the
 * caller waits until it ends or times out. An object keeps nothing but the root certificates
 * between requests.
 */
#include "HttpClient.h"

#include <winsock2.h>  // libcurl wants it before windows.h
#include <windows.h>

#include <exception>

#include "CurlHandles.h"
#include "UrlQuery.h"
#include "WinHandles.h"

namespace klp {
namespace {

static_assert(HttpClient::kNoHandle == CURLE_FAILED_INIT, "no handle is libcurl's own failed set-up");
static_assert(HttpClient::kCannotOpen < CURLE_OK || HttpClient::kCannotOpen >= CURL_LAST,
              "a result of ours must not read as a libcurl code");

// libcurl's process-wide set-up, done once before the first handle (it is
// not thread-safe itself; the static makes it so).
bool CurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct TextSink {
  std::string* body;
};

// Returning a count other than the bytes offered makes libcurl stop with a write error. The limit
// covers what the string held before the request too, as the body is appended to it.
size_t WriteText(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<TextSink*>(user);
  const size_t bytes = size * count;
  if (sink->body->size() + bytes > HttpClient::kMaxTextBytes) return 0;  // ends the transfer
  try {
    sink->body->append(data, bytes);
  } catch (const std::exception&) {
    return 0;  // nothing may unwind through libcurl
  }
  return bytes;
}

struct FileSink {
  HANDLE file;
  size_t written;
};

// The chunks libcurl delivers are small, so the cast to DWORD loses nothing. A short write, as on
// a full disk, fails the transfer just as the size limit does.
size_t WriteFileChunk(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  const size_t bytes = size * count;
  if (sink->written + bytes > HttpClient::kMaxFileBytes) return 0;
  DWORD done = 0;
  if (!WriteFile(sink->file, data, static_cast<DWORD>(bytes), &done, nullptr) || done != bytes) return 0;
  sink->written += bytes;
  return bytes;
}

void SetCommonOptions(CURL* easy, const std::string& url, const std::string& trustedPem) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // A status of 400 or more becomes an error result, so an error page is not taken for the wanted
  // text or logo.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, HttpClient::kConnectTimeoutSeconds);
  // This limit includes the connection phase: after 13 s of connecting, 2 s remain for the
  // transfer.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, HttpClient::kTransferTimeoutSeconds);

  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // CURL_BLOB_COPY lets libcurl keep its own copy, so this local may go before the transfer
  // starts.
  curl_blob roots{const_cast<char*>(trustedPem.data()), trustedPem.size(), CURL_BLOB_COPY};
  curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &roots);
}

}  // namespace

HttpClient::HttpClient(std::string trustedPem) : trustedPem_(std::move(trustedPem)) {}

// A transfer that breaks off can leave part of the text in `body`; use it only when the result is
// 0.
int HttpClient::HttpGetText(const std::string& url, std::string& body) const {
  if (!CurlReady()) return kNoHandle;
  CurlEasy easy(curl_easy_init());
  if (!easy) return kNoHandle;
  SetCommonOptions(easy.get(), url, trustedPem_);
  curl_easy_setopt(easy.get(), CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_TCP_KEEPIDLE, 30L);
  curl_easy_setopt(easy.get(), CURLOPT_TCP_KEEPINTVL, 7L);
  TextSink sink{&body};
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &WriteText);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &sink);
  return curl_easy_perform(easy.get());
}

int HttpClient::HttpDownloadFile(const std::string& url, const std::wstring& file,
                                 const std::vector<std::string>& headers) const {
  if (!CurlReady()) return kNoHandle;
  CurlEasy easy(curl_easy_init());
  if (!easy) return kNoHandle;
  // libcurl does not copy the header list, so it has to live until curl_easy_perform returns.
  CurlHeaderList headerList;
  for (const std::string& line : headers) {
    if (!headerList.Append(line)) return CURLE_OUT_OF_MEMORY;
  }

  DeleteFileW(file.c_str());
  UniqueFileHandle out(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return kCannotOpen;

  const std::string encoded = EncodeUrlQuery(url);
  SetCommonOptions(easy.get(), encoded, trustedPem_);
  FileSink sink{out.get(), 0};
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &WriteFileChunk);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &sink);
  if (headerList.get()) curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headerList.get());
  const CURLcode result = curl_easy_perform(easy.get());
  // The file was opened without sharing, so it must be closed before DeleteFileW can remove it.
  out.reset();
  if (result != CURLE_OK) DeleteFileW(file.c_str());  // never leave a partial logo behind
  return result;
}

}  // namespace klp
