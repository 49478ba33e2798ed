#include "QXBaseLog.h"

#include <windows.h>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "DebugOutput.h"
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

UniqueFileHandle OpenDatedLog(const std::wstring& path) {
  // Shared for writing: a second installer started meanwhile opens it too.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  UniqueFileHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShare, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file && IsPlainFile(file.get())) return file;
  file.reset();
  DeleteFileW(path.c_str());  // a link goes, never what it points at
  return UniqueFileHandle(CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShare, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::wstring TodayText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t text[16] = L"";
  _snwprintf(text, 15, L"%d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
  return text;
}

// `path` with today's date before its extension, as a daily file sink names
// it: C:\x\Install_96.log gives C:\x\Install_96_2026-12-14.log.
std::wstring DatedName(const std::wstring& path) {
  const size_t name = path.find_last_of(L"\\/") + 1;  // 0 when there is no folder
  size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || dot <= name) dot = path.size();  // no extension (or a leading dot only)
  return path.substr(0, dot) + L"_" + TodayText() + path.substr(dot);
}

// A date as the log names its files: YYYY-MM-DD, month and day in range.
bool IsDayText(const std::wstring& text) {
  if (text.size() != 10 || text[4] != L'-' || text[7] != L'-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < L'0' || text[i] > L'9') return false;
  }
  const int month = (text[5] - L'0') * 10 + (text[6] - L'0');
  const int day = (text[8] - L'0') * 10 + (text[9] - L'0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Exactly `base`_YYYY-MM-DD.log: the base is matched whole, whatever "_" it
// holds itself.
bool IsDatedLogOf(const std::wstring& name, const std::wstring& base) {
  const std::wstring prefix = base + L"_";
  const std::wstring extension = L".log";
  constexpr size_t kDay = 10;
  return name.size() == prefix.size() + kDay + extension.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         IsDayText(name.substr(prefix.size(), kDay)) &&
         name.compare(prefix.size() + kDay, extension.size(), extension) == 0;
}

}  // namespace

void CQXBaseLog::InitLogger(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash);
  std::wstring base = slash == std::wstring::npos ? path : path.substr(slash + 1);
  base.resize(std::min(base.size(), base.rfind(L'.')));
  CleanOldLogs(folder, base);

  try {
    const std::wstring dated = DatedName(path);
    UniqueFileHandle file = OpenDatedLog(dated);
    if (!file) {
      OutputDebugStringW((L"InitLogger: cannot create " + dated).c_str());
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

void CQXBaseLog::CleanOldLogs(const std::wstring& folder, const std::wstring& base) {
  const std::wstring today = base + L"_" + TodayText() + L".log";
  WIN32_FIND_DATAW entry{};
  UniqueFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (!search) {
    DebugLine(L"CQXBaseLog::CleanOldLogs cannot list %s (error %lu)", folder.c_str(), GetLastError());
    return;
  }
  do {
    const std::wstring name = entry.cFileName;
    if (name == today || !IsDatedLogOf(name, base)) continue;
    const std::wstring path = folder + L"\\" + name;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      DeleteFileW(path.c_str());  // a file, or a link or second name of one: only this name goes
    } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      RemoveDirectoryW(path.c_str());  // a link to a folder goes as a link; a folder of that name stays
    }
  } while (FindNextFileW(search.get(), &entry));
}

}  // namespace klp
