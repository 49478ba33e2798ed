// Conversions between script text (UTF-8), native text (UTF-16) and 8-bit
// native text in the thread's ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace klp {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);

}  // namespace klp
