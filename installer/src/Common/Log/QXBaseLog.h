// The installer's dated log file: today's file of the name family, opened
// through a daily file sink, and older daily files of the family removed.
#pragma once

#include <memory>

namespace spdlog {
class logger;
}

namespace klp {

class CQXBaseLog {
 public:
  static CQXBaseLog& Instance();
  virtual ~CQXBaseLog();

  // `path` (ANSI) names the undated log; the file opened carries the date
  // before the extension. Failures go to the debug output only.
  void InitLogger(const char* path);
  // Deletes the entries of `folder` whose name before its first "_" equals
  // `base`, except today's file `base`_YYYY-MM-DD.log.
  static void CleanOldLogs(const char* folder, const char* base);

 private:
  CQXBaseLog() = default;
  std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace klp
