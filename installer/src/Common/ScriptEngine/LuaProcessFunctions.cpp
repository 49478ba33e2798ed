// Processes, services, privileges and shutdown.
#include <windows.h>
#include <shlwapi.h>

#include <lua.h>

#include <cwchar>
#include <set>
#include <vector>

#include "KLPProcessToolHelp.h"
#include "ScriptArgs.h"
#include "ScriptFunctions.h"
#include "ServiceCommand.h"

using namespace klp;

namespace {

// How long a process asked to close gets before it is terminated, and as
// long again to be gone. One program, or the programs inside a folder, get
// three seconds to save and close. Ending every process of a name may match
// dozens (a browser's renderers) and must not hold the installer for
// minutes, so each of those gets a moment.
constexpr DWORD kProgramGraceMs = 3000;
constexpr DWORD kSweepGraceMs = 50;

}  // namespace

int Lua_GetProcessId(lua_State* L) {
  const std::wstring name = args::Text(L, args::FromEnd(L));
  std::vector<DWORD> ids;
  ForEachProcess([&](const PROCESSENTRY32W& entry) {
    if (HasExecutableName(entry, name)) ids.push_back(entry.th32ProcessID);
  });
  // Every id is a result of its own: make room for all of them first.
  if (ids.empty() || !lua_checkstack(L, static_cast<int>(ids.size()))) return results::Number(L, -1);
  for (DWORD id : ids) results::Number(L, id);
  return static_cast<int>(ids.size());
}

int Lua_GetImagePathByPid(lua_State* L) {
  const auto path = GetImagePath(static_cast<DWORD>(args::Integer(L, args::FromEnd(L))));
  return path ? results::Text(L, *path) : results::Nothing(L);
}

int Lua_TaskKill(lua_State* L) {
  if (args::IsGiven(L, 2)) {
    const std::wstring windowClass = args::Text(L, 2);
    if (HWND window = FindWindowW(windowClass.c_str(), nullptr)) {
      if (args::IsGiven(L, 3)) {
        PostMessageW(window, args::Unsigned(L, 3), args::Unsigned(L, 4), args::Unsigned(L, 5));
      } else {
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
    }
  }
  std::optional<DWORD> processId;
  if (args::IsNumber(L, 1)) {
    processId = args::Unsigned(L, 1);
  } else {
    processId = FirstProcessIdByName(args::Text(L, 1));
  }
  if (!processId) return results::Boolean(L, true);
  return results::Boolean(L, TerminateProcessById(*processId, kProgramGraceMs, kProgramGraceMs));
}

int Lua_KillAllTaskByName(lua_State* L) {
  const std::wstring name = args::Text(L, 1);
  // With a folder, only the processes whose program lies inside it: another
  // vendor's program of the same name is not ours to end.
  std::wstring folder;
  if (args::IsGiven(L, 2)) {
    folder = args::Path(L, 2);
    if (folder.empty()) return results::Boolean(L, true);
    if (folder.back() != L'\\') folder += L'\\';
  }
  DriveMap drives;
  std::set<DWORD> ids;  // ended in ascending id order
  const bool listed = ForEachProcess([&](const PROCESSENTRY32W& entry) {
    if (!HasExecutableName(entry, name)) return;
    if (!folder.empty()) {
      const auto image = GetImagePath(entry.th32ProcessID, drives);
      if (!image || _wcsnicmp(image->c_str(), folder.c_str(), folder.size()) != 0) return;
    }
    ids.insert(entry.th32ProcessID);
  });
  if (!listed) return results::Boolean(L, false);
  bool allEnded = true;
  for (DWORD id : ids) {
    if (id == GetCurrentProcessId()) continue;  // never the installer itself
    allEnded = TerminateProcessById(id, kSweepGraceMs, kSweepGraceMs) && allEnded;
  }
  return results::Boolean(L, allEnded);
}

int Lua_KillAllTaskByPath(lua_State* L) {
  const std::wstring folder = args::Path(L, 1);
  if (!PathIsDirectoryW(folder.c_str())) return results::Boolean(L, false);
  DriveMap drives;
  std::vector<DWORD> inFolder;
  // A text prefix: the folder C:\A also takes in C:\AB.
  const bool listed = ForEachProcess([&](const PROCESSENTRY32W& entry) {
    const auto image = GetImagePath(entry.th32ProcessID, drives);
    if (image && _wcsnicmp(image->c_str(), folder.c_str(), folder.size()) == 0) inFolder.push_back(entry.th32ProcessID);
  });
  if (!listed) return results::Boolean(L, false);
  for (DWORD id : inFolder) TerminateProcessById(id, kProgramGraceMs, kProgramGraceMs);
  return results::Boolean(L, true);
}

int Lua_SCM(lua_State* L) {
  return results::Boolean(L, RunServiceCommand(args::Text(L, 1), args::Text(L, 2), kServiceWaitLimitMs));
}

int Lua_EnablePrivilege(lua_State* L) {
  const std::wstring name = args::Text(L, args::FromEnd(L, 2));
  return results::Boolean(L, EnablePrivilege(name.c_str(), args::Flag(L, args::FromEnd(L))));
}

int Lua_ExitWindows(lua_State* L) {
  EnablePrivilege(SE_SHUTDOWN_NAME, true);
  return results::Boolean(L, ExitWindowsEx(args::Unsigned(L, 1), args::Unsigned(L, 2)) != FALSE);
}
