// The installer's dated log file: today's file of the name family, named as
// a daily file sink names it, and older daily files of the family removed.
// It lies in the user's temp folder, so each day's file is opened once, never
// through a link, and written through that handle only; a line of a new day
// goes into the new day's file.
#pragma once

#include <memory>
#include <string>

namespace spdlog {
class logger;
}

namespace klp {

class CQXBaseLog {
 public:
  static CQXBaseLog& Instance();
  virtual ~CQXBaseLog();

  // `path` names the undated log; the file opened carries the date before
  // the extension. Failures go to the debug output only.
  void InitLogger(const std::wstring& path);
  // One line into the log (UTF-8), when it is open.
  void Write(const std::wstring& line);
  // Deletes the older daily files of `base` in `folder`: the entries named
  // exactly `base`_YYYY-MM-DD.log, except today's. A link of such a name goes
  // as a link; a folder of such a name stays.
  static void CleanOldLogs(const std::wstring& folder, const std::wstring& base);

 private:
  CQXBaseLog() = default;
  std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace klp
