#include "LibrarySearch.h"

#include <shlwapi.h>

#include "PathText.h"
#include "ProcAddress.h"
#include "SystemFolders.h"

namespace klp {

void RestrictLibrarySearch() {
  // Looked up rather than imported: Windows 7 has it only with KB2533623,
  // and an import it lacks would stop the installer from starting at all.
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  const auto set = GetProc<SetDirectories>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  return LoadLibraryW(JoinPath(SystemFolder(), name).c_str());
}

HMODULE LoadScriptLibrary(const std::wstring& name) {
  if (!name.empty() && !PathIsRelativeW(name.c_str())) {
    if (HMODULE module = LoadLibraryExW(name.c_str(), nullptr,
                                        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) {
      return module;
    }
    // Systems without the search flags refuse them as a parameter error.
    if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
  }
  return LoadLibraryW(name.c_str());
}

}  // namespace klp
