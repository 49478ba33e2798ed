// Finding and ending processes: the process list, image paths in drive form,
// ending a process politely then by force, and the installer's privileges.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "WinHandles.h"

namespace klp {

// Walks a snapshot of all processes, passing over the idle entry (id 0).
// False when the snapshot's first entry cannot be read.
bool ForEachProcess(const std::function<void(const PROCESSENTRY32W&)>& visit);

// Executable names are compared without regard to case.
bool HasExecutableName(const PROCESSENTRY32W& entry, const std::wstring& name);

// The first process in list order with that executable name.
std::optional<DWORD> FirstProcessIdByName(const std::wstring& name);

// A process found by its id, opened once for everything that ending it
// takes: its program's path is read, and it is ended and waited for, through
// this one handle. While the handle is open the id cannot pass to another
// process, which a second OpenProcess by id could meet.
struct OpenedProcess {
  DWORD id = 0;
  std::wstring image;  // the program's full path in drive form
  UniqueHandle handle;
};

// Opens a process to read its program's path, end it and wait for it. The
// failure (gone, or not ours to end) is the caller's to report.
UniqueHandle OpenProcessToEnd(DWORD processId);

// The full path of the process's program (drive form), or nothing.
std::optional<std::wstring> ImagePathOf(HANDLE process);
std::optional<std::wstring> GetImagePath(DWORD processId);

// Opens every listed process but this one that `listed` accepts by its list
// entry and then `matches` by its program's path, read through the handle
// that will end it. Nothing when the list cannot be read.
std::optional<std::vector<OpenedProcess>> OpenMatchingProcesses(
    const std::function<bool(const PROCESSENTRY32W&)>& listed, const std::function<bool(const std::wstring&)>& matches);

// Ends an opened process: its top-level windows are asked to close and it
// gets graceMs to end by itself before it is terminated (exit code 0). True
// when it has ended within waitMs afterwards.
bool EndProcess(HANDLE process, DWORD graceMs, DWORD waitMs);

// The same for a process id, opened once; true also when it was already gone.
bool TerminateProcessById(DWORD processId, DWORD graceMs, DWORD waitMs);

// Enables or disables a privilege of the installer's own token. True when
// the token could be adjusted, also when it does not hold the privilege.
bool EnablePrivilege(const wchar_t* name, bool enable);

}  // namespace klp
