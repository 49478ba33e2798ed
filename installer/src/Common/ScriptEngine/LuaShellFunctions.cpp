// Shortcuts, pins and launching, and the scripts' plain message box.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <lua.h>

#include "DebugOutput.h"
#include "ExplorerLaunch.h"
#include "PathText.h"
#include "ScriptArgs.h"
#include "ScriptFunctions.h"
#include "ShortcutWriter.h"
#include "UnattendedRun.h"
#include "WinHandles.h"

using namespace klp;

namespace {

// Pinning goes through the shell's verbs; they exist only on some Windows
// versions, so a pin request never fails the script.
bool IsPinVerb(const std::wstring& verb) {
  for (const wchar_t* pin : {L"Startpin", L"Startunpin", L"Taskbarpin", L"Taskbarunpin"}) {
    if (lstrcmpiW(verb.c_str(), pin) == 0) return true;
  }
  return false;
}

// Unpinning a program that is gone has nothing left to do.
bool IsUnpinVerb(const std::wstring& verb) {
  return lstrcmpiW(verb.c_str(), L"Startunpin") == 0 || lstrcmpiW(verb.c_str(), L"Taskbarunpin") == 0;
}

const wchar_t* OrNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

// In an unattended run the shell shows no error box of its own (a path it
// cannot open, a missing program): nobody could close it.
ULONG ShellUi() { return IsUnattended() ? SEE_MASK_FLAG_NO_UI : 0; }

// Starts the target hidden and blocks until it has ended; the result is
// whether the shell could start it.
bool ExecuteAndWait(const std::wstring& target, const std::wstring& parameters, const std::wstring& folder) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | ShellUi();
  info.lpFile = target.c_str();
  info.lpParameters = OrNull(parameters);
  info.lpDirectory = OrNull(folder);
  info.nShow = SW_HIDE;
  const bool started = ShellExecuteExW(&info) != FALSE;
  UniqueHandle process(info.hProcess);
  if (started && process) WaitForSingleObject(process.get(), INFINITE);
  return started;
}

}  // namespace

int Lua_CreateShortcut(lua_State* L) {
  ShortcutRequest request;
  request.target = args::Text(L, 1);
  request.file = args::Path(L, 2);
  // A call with three arguments leaves the shortcut without any.
  if (lua_gettop(L) > 3) {
    if (args::IsGiven(L, 3)) request.arguments = args::Text(L, 3);
    if (args::IsGiven(L, 4)) request.description = args::Text(L, 4);
  }
  return results::Boolean(L, CreateShortcutFile(request));
}

int Lua_Exec(lua_State* L) {
  std::wstring target = args::Text(L, 1);
  const std::wstring verb = args::Text(L, 2);
  std::wstring parameters;
  std::wstring folder;
  if (!PathIsURLW(target.c_str())) {
    target = args::ExpandPath(target);
    if (!PathFileExistsW(target.c_str())) {
      if (IsUnpinVerb(verb)) return results::Boolean(L, true);
      DebugMissingPath(L"Lua_Exec", target);
      return results::Boolean(L, false);
    }
    parameters = args::Text(L, 3);
    folder = ParentFolder(target);
  }
  if (args::Flag(L, 5)) return results::Boolean(L, LaunchThroughExplorer(target, parameters));
  if (args::Flag(L, 4)) return results::Boolean(L, ExecuteAndWait(target, parameters, folder));

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = ShellUi();
  info.lpVerb = OrNull(verb);
  info.lpFile = target.c_str();
  info.lpParameters = OrNull(parameters);
  info.lpDirectory = OrNull(folder);
  info.nShow = args::IsNumber(L, 6) ? static_cast<int>(args::Unsigned(L, 6)) : SW_SHOWNORMAL;
  return results::Boolean(L, ShellExecuteExW(&info) != FALSE || IsPinVerb(verb));
}

int Lua_ExplorerExec(lua_State* L) {
  return results::Boolean(L, LaunchThroughExplorer(args::Text(L, 1), args::Text(L, 2)));
}

int Lua_ShellExec(lua_State* L) {
  const std::wstring program = args::Text(L, 1);
  const std::wstring parameters = args::Text(L, 2);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | ShellUi();
  info.lpVerb = L"open";
  info.lpFile = program.c_str();
  info.lpParameters = OrNull(parameters);
  info.nShow = SW_HIDE;
  const bool started = ShellExecuteExW(&info) != FALSE;
  UniqueHandle process(info.hProcess);  // not waited for, only released
  return results::Boolean(L, started);
}

int Lua_RunAsCurrentUserLevel(lua_State* L) {
  const std::wstring program = args::Text(L, 1);
  // A web page: the address is explorer's only argument (a page takes no
  // parameters), so the user's browser opens it at the user's level.
  if (IsWebAddress(program)) return results::Boolean(L, OpenThroughExplorer(program));
  if (!PathFileExistsW(program.c_str())) {
    DebugMissingPath(L"Lua_RunAsCurrentUserLevel", program);
    return results::Boolean(L, false);
  }
  return results::Boolean(L, LaunchThroughExplorer(program, args::Text(L, 2)));
}

int Lua_MsgBox(lua_State* L) {
  // The number of arguments decides what is read; any other count shows an
  // empty box.
  const int count = lua_gettop(L);
  std::wstring text;
  std::wstring caption;
  UINT style = 0;
  if (count >= 1 && count <= 3) text = args::Text(L, 1);
  if (count >= 2 && count <= 3) caption = args::Text(L, 2);
  if (count == 3) style = args::Unsigned(L, 3);
  return results::Number(L, AskOrAnswer(nullptr, text, caption, style, DefaultAnswer(style)));
}
