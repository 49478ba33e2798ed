// The system's own folders and programs, as the system reports them. The
// installer runs elevated, started from a folder that its user controls
// (Downloads), with that user's environment: a program started by its bare
// name is looked for in the current and the program's own folder first, and
// %windir% or %ProgramFiles% are whatever the user set.
#pragma once

#include <windows.h>

#include <string>

#include "WinHandles.h"

namespace klp {

// GetSystemWindowsDirectoryW: the Windows folder.
std::wstring WindowsFolder();
// GetSystemDirectoryW: the system folder (a 32-bit process on 64-bit Windows
// reaches SysWOW64 through it, as the system redirects it).
std::wstring SystemFolder();

// Starts `program`, a full path, with `arguments` as the rest of its command
// line. The application name is passed, so nothing is searched for. The
// process handle, or none when it could not start (the error traced).
UniqueHandle StartProgram(const std::wstring& program, const std::wstring& arguments, WORD show);

// For an elevated process, before any script runs: the variables that
// scripts and the programs they start read for the system's folders
// (windir, SystemRoot, ProgramFiles, ProgramFiles(x86)) take the values the
// system reports, and the system folder becomes the current folder.
void TrustSystemFolders();

}  // namespace klp
