// Joining and cutting Windows paths as text; nothing here asks the system,
// so it is portable and tested natively. Both "\" and "/" separate, as the
// system takes either; what this adds is always "\".
#pragma once

#include <string>

namespace klp {

bool IsPathSeparator(wchar_t c);

// `folder` and `relative` with one "\" between them; either alone when the
// other is empty.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& relative);

// "C:\a\b" gives "C:\a", "C:\a" gives "C:\" (a drive root keeps its
// backslash); empty for a bare name.
std::wstring ParentFolder(const std::wstring& path);

// The last component: "C:\a\b.exe" gives "b.exe"; a bare name is itself,
// a path that ends in a separator gives "".
std::wstring FileName(const std::wstring& path);

// The folder with one separator at its end, so a name can follow; empty
// stays empty.
std::wstring WithTrailingSeparator(const std::wstring& folder);

// The path without separators at its end, but a root keeps its own:
// "C:\a\\" gives "C:\a", "C:\" and "\" stay.
std::wstring WithoutTrailingSeparator(std::wstring path);

}  // namespace klp
