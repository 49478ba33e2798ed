/*
 * Names the run's log file and clears the old one before the logger opens it.
 */
#include "RunLog.h"

#include <windows.h>

#include "PathText.h"
#include "QXBaseLog.h"

namespace klp {

std::wstring RunLogPath(const wchar_t* name, int appId) {
  wchar_t folder[MAX_PATH + 1] = L"";
  GetTempPathW(MAX_PATH + 1, folder);
  return JoinPath(folder, std::wstring(name) + L"_" + std::to_wstring(appId) + L".log");
}

void OpenRunLog(const wchar_t* name, int appId) {
  const std::wstring path = RunLogPath(name, appId);
  // On a first run there is nothing to delete; the failure is ignored.
  DeleteFileW(path.c_str());
  CQXBaseLog::Instance().InitLogger(path);
}

}  // namespace klp
