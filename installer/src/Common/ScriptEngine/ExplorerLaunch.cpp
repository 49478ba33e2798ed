#include "ExplorerLaunch.h"

#include "SystemFolders.h"

namespace klp {

std::wstring ExplorerArguments(const std::wstring& program, const std::wstring& parameters) {
  return L"\"" + program + L"\" \"" + parameters + L"\"";
}

namespace {

// As WinExec did: back once explorer.exe waits for input (or has ended), at
// most 30 seconds later, so what it was asked is under way.
bool StartExplorer(const std::wstring& arguments) {
  const UniqueHandle explorer = StartProgram(WindowsFolder() + L"\\explorer.exe", arguments, SW_SHOWNORMAL);
  if (!explorer) return false;
  WaitForInputIdle(explorer.get(), 30000);
  return true;
}

}  // namespace

bool LaunchThroughExplorer(const std::wstring& program, const std::wstring& parameters) {
  return StartExplorer(ExplorerArguments(program, parameters));
}

bool OpenThroughExplorer(const std::wstring& target) { return StartExplorer(L"\"" + target + L"\""); }

}  // namespace klp
