// The run's log file in the temporary folder: "<name>_<application id>.log",
// opened through the dated log, and marked for deletion at the next restart
// when the run ends.
#pragma once

#include <string>

namespace klp {

// The temporary folder, a backslash, then `name`_`appId`.log (260 units at
// most).
std::wstring RunLogPath(const wchar_t* name, int appId);

// Deletes a file of exactly that path and opens the dated log of that name.
// Returns the path.
std::wstring OpenRunLog(const wchar_t* name, int appId);

// The undated path goes away at the next restart.
void ForgetRunLogAtRestart(const std::wstring& path);

}  // namespace klp
