#include "QXBaseLog.h"

#include <windows.h>

#include <spdlog/details/os.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <string>

#include "DebugOutput.h"
#include "PathText.h"
#include "TextConvert.h"
#include "WinHandles.h"

namespace klp {

CQXBaseLog& CQXBaseLog::Instance() {
  static CQXBaseLog instance;
  return instance;
}

CQXBaseLog::~CQXBaseLog() = default;

namespace {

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

// The local day of `time` as YYYY-MM-DD, by the clock the lines' own time
// stamps are printed with, so a file holds the lines that show its date.
std::wstring DayText(std::time_t time) {
  const std::tm local = spdlog::details::os::localtime(time);
  wchar_t text[16] = L"";
  _snwprintf(text, 15, L"%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

std::wstring TodayText() { return DayText(std::time(nullptr)); }

// `path` with `day` before its extension, as a daily file sink names it:
// C:\x\Install_96.log gives C:\x\Install_96_2026-12-14.log.
std::wstring DatedName(const std::wstring& path, const std::wstring& day) {
  const size_t name = path.size() - FileName(path).size();
  size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || dot <= name) dot = path.size();  // no extension (or a leading dot only)
  return path.substr(0, dot) + L"_" + day + path.substr(dot);
}

// Writes each formatted line through the handle of a file that OpenDatedLog
// opened: a file is never opened again by its name. A line of another local
// day than the open file's goes into that day's file, so a run that crosses
// midnight leaves each day's lines under the day's name, which is what a
// later run's clean-up goes by.
class DailyHandleSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  DailyHandleSink(std::wstring path, std::wstring day, UniqueFileHandle file)
      : path_(std::move(path)), day_(std::move(day)), file_(std::move(file)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    const std::wstring day = DayText(spdlog::log_clock::to_time_t(message.time));
    if (day != day_) Rotate(day);
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    DWORD written = 0;
    WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  void flush_() override {}  // WriteFile hands every line to the system at once

 private:
  // Tried once a day: when the new day's file cannot be made, the lines go on
  // into the file already open rather than nowhere.
  void Rotate(const std::wstring& day) {
    day_ = day;
    const std::wstring dated = DatedName(path_, day);
    if (UniqueFileHandle next = OpenDatedLog(dated)) {
      file_ = std::move(next);
    } else {
      DebugLine(L"CQXBaseLog: cannot create %s, the log goes on in the previous day's file", dated.c_str());
    }
  }

  const std::wstring path_;
  std::wstring day_;
  UniqueFileHandle file_;
};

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
  std::wstring folder = ParentFolder(path);
  if (folder.empty()) folder = L".";
  std::wstring base = FileName(path);
  base.resize(std::min(base.size(), base.rfind(L'.')));
  CleanOldLogs(folder, base);

  try {
    const std::wstring today = TodayText();
    const std::wstring dated = DatedName(path, today);
    UniqueFileHandle file = OpenDatedLog(dated);
    if (!file) {
      DebugText(L"InitLogger: cannot create %s", dated.c_str());
      return;
    }
    auto sink = std::make_shared<DailyHandleSink>(path, today, std::move(file));
    auto logger = std::make_shared<spdlog::logger>("both", std::move(sink));
    spdlog::register_logger(logger);
    logger->set_level(spdlog::level::info);
    logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] [%t] %v", spdlog::pattern_time_type::local);
    logger->flush_on(spdlog::level::info);
    logger_ = std::move(logger);
  } catch (const spdlog::spdlog_ex& e) {
    DebugTextAnsi("%s", e.what());
  } catch (...) {
    DebugTextAnsi("Unknown exception in InitLogger");
  }
}

void CQXBaseLog::Write(const std::wstring& line) {
  if (logger_) logger_->info(WideToUtf8(line));
}

void CQXBaseLog::CleanOldLogs(const std::wstring& folder, const std::wstring& base) {
  const std::wstring today = base + L"_" + TodayText() + L".log";
  WIN32_FIND_DATAW entry{};
  UniqueFindHandle search(FindFirstFileW(JoinPath(folder, L"*").c_str(), &entry));
  if (!search) {
    DebugLine(L"CQXBaseLog::CleanOldLogs cannot list %s (error %lu)", folder.c_str(), GetLastError());
    return;
  }
  do {
    const std::wstring name = entry.cFileName;
    if (name == today || !IsDatedLogOf(name, base)) continue;
    const std::wstring path = JoinPath(folder, name);
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      DeleteFileW(path.c_str());  // a file, or a link or second name of one: only this name goes
    } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      RemoveDirectoryW(path.c_str());  // a link to a folder goes as a link; a folder of that name stays
    }
  } while (FindNextFileW(search.get(), &entry));
}

}  // namespace klp
