// Starting a program through the desktop shell's explorer.exe, so that it
// runs as a child of the shell with the signed-in user's rights rather than
// as a child of the elevated installer.
#pragma once

#include <windows.h>

#include <string>

namespace klp {

// explorer.exe's arguments: the program and the parameters, each in quotes.
std::wstring ExplorerArguments(const std::wstring& program, const std::wstring& parameters);

// WinExec of "explorer.exe <arguments>" (ANSI code page, SW_SHOWNORMAL);
// WinExec's result.
UINT LaunchThroughExplorer(const std::wstring& program, const std::wstring& parameters);

// ShellExecuteW of explorer.exe with the same arguments; true when the shell
// reports success (a value above 32).
bool OpenThroughExplorer(const std::wstring& program, const std::wstring& parameters);

}  // namespace klp
