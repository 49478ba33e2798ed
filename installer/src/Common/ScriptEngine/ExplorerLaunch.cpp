/*
 * Both launchers build a quoted command line and hand it to StartExplorer, while IsWebAddress is a
 * separate check that neither of them calls, so a caller needing a web address asks it first.
 */
#include "ExplorerLaunch.h"

#include <cwchar>

#include "DebugOutput.h"
#include "PathText.h"
#include "StartProgram.h"
#include "SystemFolders.h"

namespace klp {

std::wstring ExplorerArguments(const std::wstring& program, const std::wstring& parameters) {
  return L"\"" + program + L"\" \"" + parameters + L"\"";
}

namespace {

// As WinExec did: back once explorer.exe waits for input (or has ended), at
// most 30 seconds later, so what it was asked is under way.
bool StartExplorer(const std::wstring& arguments) {
  const UniqueHandle explorer = StartProgram(JoinPath(WindowsFolder(), L"explorer.exe"), arguments, SW_SHOWNORMAL);
  if (!explorer) return false;
  // The result is ignored, so a wait that times out or fails still counts as started.
  WaitForInputIdle(explorer.get(), 30000);
  return true;
}

}  // namespace

bool LaunchThroughExplorer(const std::wstring& program, const std::wstring& parameters) {
  return StartExplorer(ExplorerArguments(program, parameters));
}

bool IsWebAddress(const std::wstring& text) {
  size_t scheme = 0;
  for (const wchar_t* prefix : {L"http://", L"https://"}) {
    const size_t length = wcslen(prefix);
    if (text.size() > length && _wcsnicmp(text.c_str(), prefix, length) == 0) scheme = length;
  }
  if (scheme == 0) return false;
  for (const wchar_t c : text) {
    if (c <= L' ' || c == L'"' || c == 0x7f) return false;
  }
  return true;
}

bool OpenThroughExplorer(const std::wstring& target) {
  if (target.find(L'"') != std::wstring::npos) {
    DebugLine(L"OpenThroughExplorer: %s has a quote: not opened\r\n", target.c_str());
    return false;
  }
  return StartExplorer(L"\"" + target + L"\"");
}

}  // namespace klp
