// Where libraries come from. The installer is typically started from a
// downloads folder that may hold anything, so a library named without a
// folder must come from the system folder only; a library that a script
// names by its full path still loads, with its own folder searched for the
// libraries it needs in turn.
#pragma once

#include <windows.h>

#include <string>

namespace klp {

// Makes the system folder the only place searched for libraries named
// without a path, for the rest of the process. Runs before anything else
// loads a library. On a system without SetDefaultDllDirectories at least the
// current folder leaves the search.
void RestrictLibrarySearch();

// A library of the system folder, loaded by its full path: for the ones the
// host loads by name at run time (shcore), whatever the search order.
HMODULE LoadSystemLibrary(const wchar_t* name);

// LoadLibraryW for a name as a script writes it: a bare name ("kernel32")
// from the system folder, a full path from that file with its folder
// searched for its dependencies.
HMODULE LoadScriptLibrary(const std::wstring& name);

}  // namespace klp
