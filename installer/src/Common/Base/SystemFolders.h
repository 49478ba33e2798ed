// The system's own folders, as the system reports them. The
// installer runs elevated, started from a folder that its user controls
// (Downloads), with that user's environment: a program started by its bare
// name is looked for in the current and the program's own folder first, and
// %windir% or %ProgramFiles% are whatever the user set.
#pragma once

#include <windows.h>

#include <string>

namespace klp {

// GetSystemWindowsDirectoryW: the Windows folder.
std::wstring WindowsFolder();
// GetSystemDirectoryW: the system folder (a 32-bit process on 64-bit Windows
// reaches SysWOW64 through it, as the system redirects it).
std::wstring SystemFolder();
// A shell folder (CSIDL_...) as the system reports it; empty when it has none.
std::wstring ShellFolder(int csidl);
// The 64-bit program-files folder as the system records it (empty on 32-bit
// Windows): a 32-bit process is not told it any other way.
std::wstring NativeProgramFilesFolder();

// The path in full form: absolute, dots resolved, long names, no trailing
// backslash but a drive root's ("C:\\"). Empty when the path is empty.
std::wstring CanonicalFolder(const std::wstring& path);

// True for a drive root and for a folder that is or holds one of the
// system's shared folders (Windows, system, program files, the profiles and
// the user's and all users' data folders), as the system reports them: no
// program of one product lives directly there, so a script that names such
// a folder for its own programs is wrong or was misled. `folder` is in
// CanonicalFolder's form.
bool IsSharedSystemFolder(const std::wstring& folder);

// For an elevated process, before any script runs: the variables that
// scripts and the programs they start read for the system's folders
// (windir, SystemRoot, ProgramFiles, ProgramFiles(x86)) take the values the
// system reports, and the system folder becomes the current folder.
void TrustSystemFolders();

}  // namespace klp
