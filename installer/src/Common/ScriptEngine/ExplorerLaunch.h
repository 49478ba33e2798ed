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

// An http or https address that explorer.exe takes whole as one quoted
// argument: no quote, blank or control character that could end it and let
// the rest reach explorer as switches of its own (/root, /select, ...).
bool IsWebAddress(const std::wstring& text);

// Opens a web page (or a document) the same way, as its only argument: the
// signed-in user's browser shows it, not one started with the installer's
// administrator rights. A target with a quote is refused (traced): it would
// end the quoted argument.
bool OpenThroughExplorer(const std::wstring& target);

}  // namespace klp
