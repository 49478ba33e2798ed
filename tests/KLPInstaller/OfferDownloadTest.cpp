// The offer information download against the local servers that
// tests/KLPInstaller/offer-server runs beside this program: what each answer
// of the service makes of the start-up, certificate checks that really run
// under Wine, and the time-outs.
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>
#include <curl/curl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <string>

#include "DebugOutputRecorder.h"
#include "HttpClient.h"
#include "KLPScriptEngine.h"
#include "OfferInfo.h"
#include "SoftInfo.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "TrustedRoots.h"

namespace klp {
namespace {

using test::Env;

// "localhost:<port>" of one of the servers.
std::string Host(const std::string& server) {
  const std::string ports = WideToUtf8(Env(L"KLP_OFFER_PORTS"));
  const size_t at = (";" + ports).find(";" + server + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + server.size() + 1;
  return "localhost:" + ports.substr(start, ports.find(';', start) - start);
}

std::wstring CertFile(const wchar_t* name) { return Env(L"KLP_OFFER_DIR") + L"\\" + name; }

// What the servers send as the logo.
std::string ServedLogo() {
  std::string logo;
  for (int i = 0; i < 8; ++i) {
    for (int b = 0; b < 256; ++b) logo += static_cast<char>(b);
  }
  return logo + std::string("\r\n\0LOGO\n", 8);
}

std::string PemToDer(const std::string& pem) {
  DWORD size = 0;
  CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr);
  std::string der(size, '\0');
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()), &size,
                            nullptr, nullptr)) {
    return "";
  }
  return der;
}

void AddToRootStore(const std::wstring& pemFile) {
  const std::string der = PemToDer(test::ReadFile(pemFile));
  ASSERT_FALSE(der.empty()) << WideToUtf8(pemFile);
  HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                               static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                               nullptr));
  CertCloseStore(store, 0);
}

// GET of the good answer from `server`, trusting the system's roots and `caFile`.
int GetFrom(const char* server, const std::wstring& caFile) {
  std::string body;
  return HttpClient(TrustedRootsPem(caFile)).HttpGetText("https://" + Host(server) + "/api/soft/info?id=good", body);
}

class OfferDownloadTest : public ::testing::Test {
 protected:
  // This prefix is thrown away after the run, so the test roots may go into
  // the user's ROOT store: one for web servers, one for code signing only.
  static void SetUpTestSuite() {
    ASSERT_FALSE(Host("good").empty()) << "run through tests/KLPInstaller/offer-server";
    AddToRootStore(CertFile(L"ca-store.pem"));
    AddToRootStore(CertFile(L"ca-sign.pem"));
  }
};

TEST_F(OfferDownloadTest, CertificatesAreVerified) {
  struct Case {
    const char* server;
    bool withCaFile;
    int expected;
  };
  const Case cases[] = {
      {"good", false, 0},
      {"fileca", true, 0},  // trusted through the extra CA file only
      {"fileca", false, CURLE_PEER_FAILED_VERIFICATION},
      {"untrusted", false, CURLE_PEER_FAILED_VERIFICATION},
      {"wronghost", false, CURLE_PEER_FAILED_VERIFICATION},
      {"expired", false, CURLE_PEER_FAILED_VERIFICATION},
      {"codesign", false, CURLE_PEER_FAILED_VERIFICATION},  // its root may sign code, not vouch for servers
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFrom(c.server, c.withCaFile ? CertFile(L"ca-file.pem") : L""), c.expected)
        << c.server << (c.withCaFile ? " with CA file" : "");
  }
}

TEST_F(OfferDownloadTest, ExtraCaFileMayBeDer) {
  const test::TempDir dir;
  test::WriteFile(dir / L"ca-file.cer", PemToDer(test::ReadFile(CertFile(L"ca-file.pem"))));
  EXPECT_EQ(GetFrom("fileca", dir / L"ca-file.cer"), 0);
  EXPECT_EQ(GetFrom("fileca", dir / L"missing.cer"), CURLE_PEER_FAILED_VERIFICATION);
}

// Through the start-up's entry: the script globals in, the mode written back.
TEST_F(OfferDownloadTest, ServiceAnswersDecideTheMode) {
  struct Case {
    const char* what;
    const char* server;  // whose host the configuration names; nullptr: none
    const char* id;
    bool withCaFile;
    bool downloaderMode;
    const wchar_t* name;
    const wchar_t* trace;  // a debug line that must begin so, or nullptr
  };
  const Case cases[] = {
      {"good answer", "good", "good", false, true, L"青禾 PDF 阅读器", L"GetSoftInfoByNet [{\"code\""},
      {"redirect", "good", "moved", false, true, L"青禾 PDF 阅读器", nullptr},
      {"logo without title", "good", "notitle", false, true, L"", nullptr},
      {"id sent percent-encoded", "good", "a b&c", false, true, L"Spaced", nullptr},
      {"logo query encoded", "good", "query", false, true, L"Query", nullptr},
      {"service trusted through CA file", "fileca", "good", true, true, L"青禾 PDF 阅读器", nullptr},
      {"no downloader id", "good", "", false, false, L"", nullptr},
      {"no service host", nullptr, "good", false, false, L"", nullptr},
      {"status 404", "good", "missing", false, false, L"", nullptr},
      {"body not JSON", "good", "notjson", false, false, L"", L"DownSoftIco logo_url_ len"},
      {"good answer padded past 1 MiB", "good", "huge", false, false, L"", nullptr},
      {"title without logo", "good", "nologo", false, false, L"", L"DownSoftIco logo_url_ len"},
      {"redirect to plain HTTP", "good", "plainredirect", false, false, L"", nullptr},
      {"logo cut short", "good", "cutlogo", false, false, L"", L"Download false ["},  // 56 or 18, by how TLS ends
      {"logo status 404", "good", "logo404", false, false, L"", L"Download false [22] ["},
      {"logo on untrusted server", "good", "untrustedlogo", false, false, L"", L"Download false [60] ["},
      {"untrusted certificate", "untrusted", "good", false, false, L"", nullptr},
      {"wrong host name", "wronghost", "good", false, false, L"", nullptr},
  };
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  // The logo's folder: one of the run's own in the Windows temp folder.
  const std::wstring temp = [] {
    wchar_t folder[MAX_PATH + 1] = L"";
    GetWindowsDirectoryW(folder, MAX_PATH + 1);
    return std::wstring(folder) + L"\\Temp\\";
  }();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.SetGlobalString("global_downloader_id", Utf8ToWide(c.id));
    engine.SetGlobalString("global_offer_host", c.server ? Utf8ToWide(Host(c.server)) : L"");
    engine.SetGlobalString("global_offer_ca_file", c.withCaFile ? CertFile(L"ca-file.pem") : L"");
    engine.SetGlobalBool("global_downloader_mode", !c.downloaderMode);
    test::DebugOutputRecorder trace;

    std::optional<OfferInfo> fetched = FetchOfferInfo(engine);
    const OfferInfo& offer = *fetched;

    EXPECT_EQ(offer.downloaderMode, c.downloaderMode);
    EXPECT_EQ(engine.GetGlobalBool("global_downloader_mode"), c.downloaderMode);
    EXPECT_EQ(offer.name, c.name);
    if (c.downloaderMode) {
      // A new file named by the system from "LOGO", in a folder of its own
      // that goes with the offer.
      EXPECT_EQ(offer.logoFile.rfind(temp + L"LOG", 0), 0u) << offer.logoFile;
      EXPECT_EQ(offer.logoFile.substr(offer.logoFile.size() - 4), L".tmp");
      EXPECT_EQ(test::ReadFile(offer.logoFile), ServedLogo());
      EXPECT_EQ(offer.logoFolder.path(), offer.logoFile.substr(0, offer.logoFile.rfind(L'\\')));
      const std::wstring folder = offer.logoFolder.path();
      fetched.reset();
      EXPECT_FALSE(test::Exists(folder)) << folder;
    } else {
      EXPECT_EQ(offer.logoFile, L"");
    }
    if (c.trace) {
      bool seen = false;
      for (const std::wstring& line : trace.Lines()) {
        if (line.rfind(c.trace, 0) != 0) continue;
        seen = true;
        if (line.rfind(L"Download false", 0) == 0) {  // "... [code] [file] [url]": the file is gone
          const size_t open = line.find(L"] [") + 3;
          const std::wstring file = line.substr(open, line.find(L"] [", open) - open);
          EXPECT_EQ(file.rfind(temp + L"LOG", 0), 0u) << file;
          EXPECT_FALSE(test::Exists(file)) << file;
        }
      }
      std::string lines;
      for (const std::wstring& line : trace.Lines()) lines += WideToUtf8(line) + "\n";
      EXPECT_TRUE(seen) << "no debug line beginning " << WideToUtf8(c.trace) << " in:\n" << lines;
    }
  }
}

// A logo file that cannot be made and an address libcurl refuses (plain
// HTTP) are told apart: the result of our own is no libcurl code.
TEST_F(OfferDownloadTest, FileThatCannotBeMadeIsNotReportedAsATransferError) {
  const test::TempDir dir;
  const HttpClient client(TrustedRootsPem(L""));
  const std::string logo = "https://" + Host("good") + "/logo.png";
  const int cannotOpen = client.HttpDownloadFile(logo, dir / L"missing\\logo.tmp", {});
  const int plainHttp = client.HttpDownloadFile("http://" + Host("good") + "/logo.png", dir / L"logo.tmp", {});
  EXPECT_EQ(cannotOpen, HttpClient::kCannotOpen);
  EXPECT_EQ(plainHttp, CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_NE(cannotOpen, plainHttp);
  EXPECT_FALSE(test::Exists(dir / L"logo.tmp"));
}

// A server that never answers the handshake, one that stops in the middle
// of the information, and one that stops in the middle of the logo: each
// request gives up after its time-out. Run side by side to keep the wait short.
TEST_F(OfferDownloadTest, SilentServersTimeOut) {
  using Clock = std::chrono::steady_clock;
  auto fetch = [](const char* server, const char* id) {
    return std::async(std::launch::async, [=] {
      const auto start = Clock::now();
      SoftInfo info(id, OfferService{Host(server), L""});
      const bool fetched = info.FetchSoftInfo();
      return std::make_pair(fetched, std::chrono::duration<double>(Clock::now() - start).count());
    });
  };
  auto handshake = fetch("silent", "good");
  auto information = fetch("good", "stall");
  auto logo = fetch("good", "stalllogo");

  const auto [handshakeFetched, handshakeSeconds] = handshake.get();
  EXPECT_FALSE(handshakeFetched);
  EXPECT_GE(handshakeSeconds, 12.5);  // the connect time-out (13 s) covers the TLS handshake
  EXPECT_LT(handshakeSeconds, 14.9);
  for (auto* slow : {&information, &logo}) {
    const auto [fetched, seconds] = slow->get();
    EXPECT_FALSE(fetched);
    EXPECT_GE(seconds, 14.5);  // the whole-request time-out (15 s)
    EXPECT_LT(seconds, 20.0);
  }
}

}  // namespace
}  // namespace klp
