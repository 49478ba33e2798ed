#include "RunLog.h"

#include <windows.h>
#include <shlwapi.h>

#include <cwchar>

#include "QXBaseLog.h"

namespace klp {

std::wstring RunLogPath(const wchar_t* name, int appId) {
  wchar_t folder[MAX_PATH + 1] = L"";
  GetTempPathW(MAX_PATH, folder);
  PathAddBackslashW(folder);
  wchar_t path[MAX_PATH] = L"";
  _snwprintf(path, MAX_PATH - 1, L"%s%s_%d.log", folder, name, appId);
  return path;
}

void OpenRunLog(const wchar_t* name, int appId) {
  const std::wstring path = RunLogPath(name, appId);
  DeleteFileW(path.c_str());
  CQXBaseLog::Instance().InitLogger(path);
}

}  // namespace klp
