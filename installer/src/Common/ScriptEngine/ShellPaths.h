// Path texts as the shell functions use them.
#pragma once

#include <windows.h>
#include <shlwapi.h>

#include <cwchar>
#include <string>

namespace klp {

// The path without its last component (PathRemoveFileSpecW).
inline std::wstring ParentFolder(std::wstring path) {
  PathRemoveFileSpecW(path.data());
  path.resize(wcslen(path.c_str()));
  return path;
}

}  // namespace klp
