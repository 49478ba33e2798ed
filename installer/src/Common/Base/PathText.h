// Joining and cutting Windows paths as text; nothing here asks the system.
#pragma once

#include <string>

namespace klp {

// `folder` and `relative` with one "\\" between them; either alone when the
// other is empty.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& relative);

// "C:\a\b" gives "C:\a", "C:\a" gives "C:\" (a drive root keeps its
// backslash); empty for a bare name.
std::wstring ParentFolder(const std::wstring& path);

}  // namespace klp
