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

// Ending by name or folder: windows are asked to close before the process is
// terminated.
constexpr bool kCloseWindowsFirst = true;

// The index of the n-th argument from the end (1 = last). A position before
// the first argument reads as an absent one.
int FromEnd(lua_State* L, int n) {
  const int index = lua_gettop(L) - n + 1;
  return index >= 1 ? index : lua_gettop(L) + 1;
}

}  // namespace

int Lua_GetProcessId(lua_State* L) {
  const std::wstring name = args::Text(L, FromEnd(L, 1));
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
  const auto path = GetImagePath(static_cast<DWORD>(args::Integer(L, FromEnd(L, 1))));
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
  return results::Boolean(L, TerminateProcessById(*processId, 3000, 3000, kCloseWindowsFirst));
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
    allEnded = TerminateProcessById(id, 50, 50, kCloseWindowsFirst) && allEnded;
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
  for (DWORD id : inFolder) TerminateProcessById(id, 3000, 3000, kCloseWindowsFirst);
  return results::Boolean(L, true);
}

int Lua_SCM(lua_State* L) {
  return results::Boolean(L, RunServiceCommand(args::Text(L, 1), args::Text(L, 2), kServiceWaitLimitMs));
}

int Lua_EnablePrivilege(lua_State* L) {
  const std::wstring name = args::Text(L, FromEnd(L, 2));
  return results::Boolean(L, EnablePrivilege(name.c_str(), args::Flag(L, FromEnd(L, 1))));
}

int Lua_ExitWindows(lua_State* L) {
  EnablePrivilege(SE_SHUTDOWN_NAME, true);
  return results::Boolean(L, ExitWindowsEx(args::Unsigned(L, 1), args::Unsigned(L, 2)) != FALSE);
}
