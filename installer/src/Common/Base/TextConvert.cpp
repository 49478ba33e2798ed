/*
 * Converts between UTF-16 and 8-bit text through two helpers that differ only in direction; the
 * public functions just choose the code page. Each helper calls the system twice, first to measure
 * and then to fill.
 */
#include "TextConvert.h"

#include <windows.h>

namespace klp {
namespace {

std::wstring ToWide(UINT codePage, std::string_view text) {
  if (text.empty()) return {};
  // The length is passed explicitly, so `n` counts no terminating null and embedded nulls are
  // converted too. The two UTF-8 bytes C3 A9 give 1.
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string FromWide(UINT codePage, std::wstring_view text) {
  // A zero length is an error to the system call, so empty text is answered here.
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) { return ToWide(CP_UTF8, text); }
std::string WideToUtf8(std::wstring_view text) { return FromWide(CP_UTF8, text); }
std::wstring AnsiToWide(std::string_view text) { return ToWide(CP_THREAD_ACP, text); }
std::string WideToAnsi(std::wstring_view text) { return FromWide(CP_THREAD_ACP, text); }

}  // namespace klp
