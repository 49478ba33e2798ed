// Text in the system's ANSI code page (CP_ACP), as a debugger decodes
// OutputDebugStringA and as the system encodes its ANSI copy of a wide
// debug string. The thread's code page, which the engine's AnsiToWide uses,
// is not meant here. UTF-8 and UTF-16 convert through the base's
// TextConvert.h (klp::Utf8ToWide, klp::WideToUtf8), which every test links.
#pragma once

#include <string>
#include <string_view>

namespace klp::test {

std::wstring SystemAnsiToWide(std::string_view text);
std::string WideToSystemAnsi(std::wstring_view text);

}  // namespace klp::test
