// Processes, services, privileges and shutdown.
#include <windows.h>
#include <shlwapi.h>

#include <lua.h>

#include <vector>

#include "DebugOutput.h"
#include "KLPProcessToolHelp.h"
#include "PathText.h"
#include "ScriptArgs.h"
#include "ScriptFunctions.h"
#include "ServiceCommand.h"
#include "SystemFolders.h"

using namespace klp;

namespace {

// How long a process asked to close gets before it is terminated, and as
// long again to be gone. One program, or the programs inside a folder, get
// three seconds to save and close. Ending every process of a name may match
// dozens (a browser's renderers) and must not hold the installer for
// minutes, so each of those gets a moment.
constexpr DWORD kProgramGraceMs = 3000;
constexpr DWORD kSweepGraceMs = 50;

// Paths compare as the file system compares names: whole, in any case.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The folder that a script names for its product's programs, in full form;
// empty (and traced) when it is a drive root or one of the system's shared
// folders, where programs of every kind live: ending what runs there by a
// name would end other vendors' programs and the system's own.
std::wstring ProductFolder(const wchar_t* function, const std::wstring& given) {
  const std::wstring folder = CanonicalFolder(given);
  if (IsSharedSystemFolder(folder)) {
    DebugLine(L"%s: %s is a drive root or a shared system folder: nothing is ended\r\n", function, given.c_str());
    return L"";
  }
  return folder;
}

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
  // With a folder, only the process whose program is that folder's file of
  // this name: another vendor's program of the same name, or one in a
  // folder below, is not ours to end.
  std::wstring expected;
  if (args::IsGiven(L, 2)) {
    const std::wstring folder = ProductFolder(L"Lua_KillAllTaskByName", args::Path(L, 2));
    if (folder.empty()) return results::Boolean(L, false);
    expected = JoinPath(folder, name);
  }
  const auto found = OpenMatchingProcesses([&](const PROCESSENTRY32W& entry) { return HasExecutableName(entry, name); },
                                           [&](const std::wstring& image) {
                                             // The program read through the handle, not the listed id's.
                                             if (!expected.empty()) return SamePath(image, expected);
                                             return SamePath(FileName(image), name);
                                           });
  if (!found) return results::Boolean(L, false);
  bool allEnded = true;
  for (const OpenedProcess& process : *found) {
    allEnded = EndProcess(process.handle.get(), kSweepGraceMs, kSweepGraceMs) && allEnded;
  }
  return results::Boolean(L, allEnded);
}

int Lua_KillAllTaskByPath(lua_State* L) {
  const std::wstring folder = ProductFolder(L"Lua_KillAllTaskByPath", args::Path(L, 1));
  if (folder.empty() || !PathIsDirectoryW(folder.c_str())) return results::Boolean(L, false);
  const std::wstring inside = WithTrailingSeparator(folder);
  const auto found = OpenMatchingProcesses([](const PROCESSENTRY32W&) { return true; },
                                           [&](const std::wstring& image) {
                                             return image.size() > inside.size() &&
                                                    SamePath(image.substr(0, inside.size()), inside);
                                           });
  if (!found) return results::Boolean(L, false);
  for (const OpenedProcess& process : *found) EndProcess(process.handle.get(), kProgramGraceMs, kProgramGraceMs);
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
