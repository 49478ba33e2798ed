#include "QXBaseLog.h"

#include <windows.h>
#include <shlwapi.h>

#include <spdlog/details/os.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "TextConvert.h"
#include "WinHandles.h"

namespace klp {

CQXBaseLog& CQXBaseLog::Instance() {
  static CQXBaseLog instance;
  return instance;
}

CQXBaseLog::~CQXBaseLog() = default;

namespace {

// Writes each formatted line through the handle of the file that InitLogger
// opened: the file is never opened again by its name.
class HandleSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit HandleSink(UniqueFileHandle file) : file_(std::move(file)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    DWORD written = 0;
    WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  void flush_() override {}  // WriteFile hands every line to the system at once

 private:
  UniqueFileHandle file_;
};

// An earlier run's log of today is appended to when it is a plain file;
// anything else at that name in the user's temp folder (a link, or a second
// name of a file elsewhere, such as a system file) is removed and the log is
// made anew.
bool IsPlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(file, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
         info.nNumberOfLinks == 1;
}

UniqueFileHandle OpenDatedLog(const std::string& path) {
  // Shared for writing: a second installer started meanwhile opens it too.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  UniqueFileHandle file(CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShare, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file && IsPlainFile(file.get())) return file;
  file.reset();
  DeleteFileA(path.c_str());  // a link goes, never what it points at
  return UniqueFileHandle(CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShare, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

void CQXBaseLog::InitLogger(const char* path) {
  char folder[MAX_PATH] = "";
  lstrcpynA(folder, path, MAX_PATH);
  PathRemoveExtensionA(folder);
  char base[MAX_PATH] = "";
  lstrcpynA(base, PathFindFileNameA(folder), MAX_PATH);
  PathRemoveFileSpecA(folder);
  CleanOldLogs(folder, base);

  try {
    const std::string dated =
        spdlog::sinks::daily_filename_calculator::calc_filename(path, spdlog::details::os::localtime());
    UniqueFileHandle file = OpenDatedLog(dated);
    if (!file) {
      OutputDebugStringA(("InitLogger: cannot create " + dated).c_str());
      return;
    }
    auto sink = std::make_shared<HandleSink>(std::move(file));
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

void CQXBaseLog::Write(const std::wstring& line) {
  if (logger_) logger_->info(WideToUtf8(line));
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
