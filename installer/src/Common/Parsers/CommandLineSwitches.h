// The start-up's switch map: the command line cut into tokens at "/"; in each
// token the name is the text before the first space and the value the rest,
// trimmed and unquoted. Portable: no Windows calls.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace klp {

using SwitchMap = std::map<std::wstring, std::wstring>;

SwitchMap ParseSwitches(std::wstring_view commandLine);

}  // namespace klp
