#include "QXBaseLog.h"

#include <windows.h>
#include <shlwapi.h>

#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstring>

#include "WinHandles.h"

namespace klp {

CQXBaseLog& CQXBaseLog::Instance() {
  static CQXBaseLog instance;
  return instance;
}

CQXBaseLog::~CQXBaseLog() = default;

void CQXBaseLog::InitLogger(const char* path) {
  char folder[MAX_PATH] = "";
  lstrcpynA(folder, path, MAX_PATH);
  PathRemoveExtensionA(folder);
  char base[MAX_PATH] = "";
  lstrcpynA(base, PathFindFileNameA(folder), MAX_PATH);
  PathRemoveFileSpecA(folder);
  CleanOldLogs(folder, base);

  try {
    auto sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>(path, 23, 59, false);
    auto logger = std::make_shared<spdlog::logger>("both", std::move(sink));
    spdlog::register_logger(logger);
    logger->set_level(spdlog::level::info);
    logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] [%t] %v", spdlog::pattern_time_type::local);
    logger->flush_on(spdlog::level::info);
    logger_ = std::move(logger);
  } catch (const spdlog::spdlog_ex& e) {
    OutputDebugStringA(e.what());
  } catch (...) {
    OutputDebugStringA("Unknown exception in InitLogger");
  }
}

void CQXBaseLog::CleanOldLogs(const char* folder, const char* base) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char today[MAX_PATH] = "";
  std::snprintf(today, sizeof today, "%s_%d-%02d-%02d.log", base, now.wYear, now.wMonth, now.wDay);

  char pattern[MAX_PATH] = "";
  std::snprintf(pattern, sizeof pattern, "%s\\*.*", folder);
  WIN32_FIND_DATAA entry{};
  UniqueFindHandle search(FindFirstFileA(pattern, &entry));
  if (!search) {
    std::printf("%s", "搜索失败!");
    return;
  }
  // The entry FindFirstFileA gave is not looked at; the walk starts after it.
  while (FindNextFileA(search.get(), &entry)) {
    const char* name = entry.cFileName;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (std::strcmp(name, today) == 0) continue;
    const char* underscore = std::strchr(name, '_');
    const size_t stemLength = underscore ? static_cast<size_t>(underscore - name) : std::strlen(name);
    if (stemLength == std::strlen(base) && std::strncmp(name, base, stemLength) == 0) {
      char full[MAX_PATH] = "";
      std::snprintf(full, sizeof full, "%s\\%s", folder, name);
      DeleteFileA(full);
    }
  }
}

}  // namespace klp
