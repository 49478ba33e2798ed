#include "TrustedRoots.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <vector>

#include "CryptHandles.h"
#include "SmallFile.h"

namespace klp {
namespace {

constexpr DWORD kMaxCaFileBytes = 4 * 1024 * 1024;

// A root restricted to other purposes (code signing, e-mail) must not vouch
// for a web server.
bool MayVouchForServers(PCCERT_CONTEXT cert) {
  DWORD size = 0;
  if (!CertGetEnhancedKeyUsage(cert, 0, nullptr, &size)) return GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND);
  std::vector<BYTE> buffer(size);
  auto* usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(buffer.data());
  SetLastError(0);
  if (!CertGetEnhancedKeyUsage(cert, 0, usage, &size)) return false;
  // No listed usage means "any purpose" when the lookup found nothing.
  if (usage->cUsageIdentifier == 0) return GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND);
  for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) {
    if (std::strcmp(usage->rgpszUsageIdentifier[i], szOID_PKIX_KP_SERVER_AUTH) == 0) return true;
  }
  return false;
}

void AppendPem(const BYTE* der, DWORD size, std::string& pem) {
  DWORD chars = 0;
  if (!CryptBinaryToStringA(der, size, CRYPT_STRING_BASE64HEADER, nullptr, &chars)) return;
  std::string text(chars, '\0');
  if (!CryptBinaryToStringA(der, size, CRYPT_STRING_BASE64HEADER, text.data(), &chars)) return;
  // Up to the first zero: Wine's count includes stray zeros at times, and
  // the TLS library's PEM reader stops at a zero.
  text.resize(std::strlen(text.c_str()));
  pem += text;
}

void AppendSystemRoots(std::string& pem) {
  UniqueCertStore store(CertOpenSystemStoreW(0, L"ROOT"));
  if (!store) return;
  PCCERT_CONTEXT cert = nullptr;
  // Each call frees the previous context; the last one returns null.
  while ((cert = CertEnumCertificatesInStore(store.get(), cert)) != nullptr) {
    if (MayVouchForServers(cert)) AppendPem(cert->pbCertEncoded, cert->cbCertEncoded, pem);
  }
}

void AppendCaFile(const std::wstring& path, std::string& pem) {
  std::string bytes;
  if (!ReadSmallFile(path, kMaxCaFileBytes, bytes) || bytes.empty()) return;
  if (bytes.find("-----BEGIN CERTIFICATE-----") != std::string::npos) {
    pem += '\n';
    pem += bytes;
    pem += '\n';
  } else {
    AppendPem(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), pem);
  }
}

}  // namespace

std::string TrustedRootsPem(const std::wstring& extraCaFile) {
  std::string pem;
  AppendSystemRoots(pem);
  if (!extraCaFile.empty()) AppendCaFile(extraCaFile, pem);
  return pem;
}

}  // namespace klp
