// Finding and ending processes: the process list, image paths in drive form,
// ending a process politely then by force, and the installer's privileges.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace klp {

// Walks a snapshot of all processes, passing over the idle entry (id 0).
// False when the snapshot's first entry cannot be read.
bool ForEachProcess(const std::function<void(const PROCESSENTRY32W&)>& visit);

// Executable names are compared without regard to case.
bool HasExecutableName(const PROCESSENTRY32W& entry, const std::wstring& name);

// The first process in list order with that executable name.
std::optional<DWORD> FirstProcessIdByName(const std::wstring& name);

// NT device names (\Device\HarddiskVolume3) to drive texts ("C:"), read from
// the system when first needed and kept for the owner's lifetime.
class DriveMap {
 public:
  // False when the drive list cannot be read.
  bool Ready();
  // The drive of a device, or the empty text when it has none.
  std::wstring DriveOf(const std::wstring& device);

 private:
  void Build();
  bool built_ = false;
  bool ready_ = false;
  std::map<std::wstring, std::wstring> drives_;
};

// The process's image path with its device name replaced by its drive.
std::optional<std::wstring> GetImagePath(DWORD processId, DriveMap& drives);
std::optional<std::wstring> GetImagePath(DWORD processId);

// Ends a process: its top-level windows are asked to close and it gets
// graceMs to end by itself before it is terminated (exit code 0). True when
// it has ended within waitMs afterwards, or was already gone.
bool TerminateProcessById(DWORD processId, DWORD graceMs, DWORD waitMs);

// Enables or disables a privilege of the installer's own token. True when
// the token could be adjusted, also when it does not hold the privilege.
bool EnablePrivilege(const wchar_t* name, bool enable);

}  // namespace klp
