/*
 * Finds when a signed file was signed and sets a script flag once that is enough days ago.
 * CryptQueryObject opens the embedded signature as a message; FindSigningTime goes through its
 * signers and TimeFromSigner through each signer's attributes. A nested signature leads back into
 * FindSigningTime, so the search is recursive. Times travel as 64-bit counts of 100 ns, and an
 * empty optional means that no time was found.
 */
#include "PackageAgeCheck.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <optional>
#include <vector>

#include "CryptHandles.h"
#include "GeneralizedTime.h"
#include "KLPScriptEngine.h"
#include "ModulePath.h"
#include "WinHandles.h"

namespace klp {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// 24 x 60 x 60 seconds at 10,000,000 FILETIME units each.
constexpr ULONGLONG kOneDay = 864000000000ULL;
constexpr char kSigningTimeOid[] = "1.2.840.113549.1.9.5";
constexpr char kTimeStampTokenOid[] = "1.3.6.1.4.1.311.3.3.1";
constexpr char kNestedSignatureOid[] = "1.3.6.1.4.1.311.2.4.1";

ULONGLONG ToUInt64(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Declared ahead because TimeFromSigner and FindSigningTime call each other.
std::optional<ULONGLONG> FindSigningTime(HCRYPTMSG message);

// A message made of one attribute value, decoded on its own.
UniqueCryptMsg OpenInnerMessage(const CRYPT_ATTR_BLOB& value) {
  // Message type 0 lets the decoder take the type from the data itself. The value is complete, so
  // one final update suffices; if it fails, the result is empty.
  UniqueCryptMsg inner(CryptMsgOpenToDecode(kEncoding, 0, 0, 0, nullptr, nullptr));
  if (inner && !CryptMsgUpdate(inner.get(), value.pbData, value.cbData, TRUE)) inner.reset();
  return inner;
}

// The token is a signed message of its own, and its time stands in the content. The first
// CryptMsgGetParam call asks for the size, the second fetches the bytes.
std::optional<ULONGLONG> TimeFromTimeStampToken(const CRYPT_ATTR_BLOB& value) {
  UniqueCryptMsg token = OpenInnerMessage(value);
  DWORD size = 0;
  if (!token || !CryptMsgGetParam(token.get(), CMSG_CONTENT_PARAM, 0, nullptr, &size)) return std::nullopt;
  std::vector<BYTE> content(size, 0);
  if (!CryptMsgGetParam(token.get(), CMSG_CONTENT_PARAM, 0, content.data(), &size)) return std::nullopt;
  const auto found = ScanGeneralizedTime(content.data(), size);
  if (!found) return std::nullopt;
  SYSTEMTIME st{};
  st.wYear = found->year;
  st.wMonth = found->month;
  st.wDay = found->day;
  st.wHour = found->hour;
  st.wMinute = found->minute;
  st.wSecond = found->second;
  FILETIME ft{};
  // An impossible date, such as month 13, is refused here and counts as no time.
  if (!SystemTimeToFileTime(&st, &ft)) return std::nullopt;
  return ToUInt64(ft);
}

std::optional<ULONGLONG> TimeFromSigner(const CMSG_SIGNER_INFO& signer) {
  for (DWORD i = 0; i < signer.AuthAttrs.cAttr; ++i) {
    const CRYPT_ATTRIBUTE& attr = signer.AuthAttrs.rgAttr[i];
    if (std::strcmp(attr.pszObjId, kSigningTimeOid) != 0) continue;
    FILETIME ft{};
    DWORD size = sizeof(ft);
    if (attr.cValue && CryptDecodeObject(kEncoding, kSigningTimeOid, attr.rgValue[0].pbData,
                                         attr.rgValue[0].cbData, 0, &ft, &size)) {
      return ToUInt64(ft);
    }
    break;  // only the first signing-time attribute counts
  }
  // Reached when the authenticated attributes gave no time. The first attribute here that yields
  // one wins, whether time stamp or nested signature; one that fails to decode just passes the
  // turn to the next.
  for (DWORD i = 0; i < signer.UnauthAttrs.cAttr; ++i) {
    const CRYPT_ATTRIBUTE& attr = signer.UnauthAttrs.rgAttr[i];
    if (!attr.cValue) continue;
    std::optional<ULONGLONG> time;
    if (std::strcmp(attr.pszObjId, kTimeStampTokenOid) == 0) {
      time = TimeFromTimeStampToken(attr.rgValue[0]);
    } else if (std::strcmp(attr.pszObjId, kNestedSignatureOid) == 0) {
      UniqueCryptMsg nested = OpenInnerMessage(attr.rgValue[0]);
      if (nested) time = FindSigningTime(nested.get());
    }
    if (time) return time;
  }
  return std::nullopt;
}

std::optional<ULONGLONG> FindSigningTime(HCRYPTMSG message) {
  DWORD count = 0;
  DWORD size = sizeof(count);
  if (!CryptMsgGetParam(message, CMSG_SIGNER_COUNT_PARAM, 0, &count, &size)) return std::nullopt;
  for (DWORD index = 0; index < count; ++index) {
    DWORD infoSize = 0;
    if (!CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, index, nullptr, &infoSize) || infoSize == 0) continue;
    // The signer structure points into this same block, so the block must outlive the
    // TimeFromSigner call.
    UniqueLocalMemory block(LocalAlloc(LPTR, infoSize));
    if (!block || !CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, index, block.get(), &infoSize)) continue;
    if (auto time = TimeFromSigner(*static_cast<const CMSG_SIGNER_INFO*>(block.get()))) return time;
  }
  return std::nullopt;
}

}  // namespace

bool IsPackageOld(ULONGLONG signingTime, ULONGLONG now, int32_t days) {
  // A negative day count never makes a package old; N = 0 does at once.
  if (now <= signingTime || days < 0) return false;
  // Whole days count: 2.5 days after signing the quotient is 2, so the package is old for `days` =
  // 2 but not for 3.
  return (now - signingTime) / kOneDay >= static_cast<ULONGLONG>(days);
}

std::optional<ULONGLONG> SigningTimeOfFile(const wchar_t* path) {
  UniqueCertStore store;
  UniqueCryptMsg message;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                        CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, store.receive(),
                        message.receive(), nullptr)) {
    return std::nullopt;
  }
  return FindSigningTime(message.get());
}

void CheckPackageAge() {
  const auto signingTime = SigningTimeOfFile(ModuleFilePath(nullptr).c_str());
  // Without a signing time the flag keeps its configured value; this function never sets it to
  // false.
  if (!signingTime) return;
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  const int32_t days = engine.GetGlobalInt("global_old_icon_day");
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  if (IsPackageOld(*signingTime, ToUInt64(now), days)) engine.SetGlobalBool("global_old_icon", true);
}

}  // namespace klp
