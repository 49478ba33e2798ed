#include "ShellFileOperation.h"

#include <windows.h>
#include <shellapi.h>

namespace klp {

int ShellFileOperation(unsigned operation, const std::wstring& from, const std::wstring& to,
                       unsigned short flags) {
  // The shell reads lists of paths ended by an empty entry: one path, then
  // the two NULs that end it and the list.
  const std::wstring fromList = from + L'\0';
  const std::wstring toList = to + L'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = operation;
  op.pFrom = fromList.c_str();
  op.pTo = toList.c_str();  // not read by a deletion
  op.fFlags = flags;
  return SHFileOperationW(&op);
}

}  // namespace klp
