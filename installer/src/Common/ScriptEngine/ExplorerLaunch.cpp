#include "ExplorerLaunch.h"

#include <shellapi.h>

#include "TextConvert.h"

namespace klp {

std::wstring ExplorerArguments(const std::wstring& program, const std::wstring& parameters) {
  return L"\"" + program + L"\" \"" + parameters + L"\"";
}

UINT LaunchThroughExplorer(const std::wstring& program, const std::wstring& parameters) {
  const std::string commandLine = WideToAnsi(L"explorer.exe " + ExplorerArguments(program, parameters));
  return WinExec(commandLine.c_str(), SW_SHOWNORMAL);
}

bool OpenThroughExplorer(const std::wstring& program, const std::wstring& parameters) {
  const std::wstring arguments = ExplorerArguments(program, parameters);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, nullptr, L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace klp
