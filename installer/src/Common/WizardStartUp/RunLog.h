// The run's log file in the temporary folder: "<name>_<application id>.log",
// opened through the dated log. Nothing of it is queued for the restart: the
// elevated program would have the system delete a name in a folder the user
// can redirect; the next run's clean-up removes the older dated logs.
#pragma once

#include <string>

namespace klp {

// The temporary folder, a backslash, then `name`_`appId`.log (260 units at
// most).
std::wstring RunLogPath(const wchar_t* name, int appId);

// Deletes a file of exactly that path and opens the dated log of that name.
void OpenRunLog(const wchar_t* name, int appId);

}  // namespace klp
