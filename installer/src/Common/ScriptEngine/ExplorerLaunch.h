// Starting a program through the desktop shell's explorer.exe, so that it
// runs as a child of the shell with the signed-in user's rights rather than
// as a child of the elevated installer.
#pragma once

#include <windows.h>

#include <string>

namespace klp {

// explorer.exe's arguments: the program and the parameters, each in quotes.
std::wstring ExplorerArguments(const std::wstring& program, const std::wstring& parameters);

// Starts the Windows folder's explorer.exe (by its full path, never a file
// of that name in the current or the installer's folder) with these
// arguments, shown normally, and waits until it is idle; true when it
// started.
bool LaunchThroughExplorer(const std::wstring& program, const std::wstring& parameters);

// Opens a web page (or a document) the same way, as its only argument: the
// signed-in user's browser shows it, not one started with the installer's
// administrator rights.
bool OpenThroughExplorer(const std::wstring& target);

}  // namespace klp
