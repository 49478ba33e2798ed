// Turning archive entry names into paths under the destination, and refusing
// the names that would land anywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace klp::extract {

// False for names that could resolve outside the folder they are joined to:
// empty names, an absolute or rooted start ("/x", "\\x", "\\\\server"), any
// ":" (drive letters, alternate data streams), and any component that is
// empty or made only of dots and spaces ("..", ".", "...", ". ") since
// Windows drops trailing dots and spaces, or that names a device ("NUL",
// "con.txt", "COM1", "LPT9.log", "CONIN$"): its bytes would go to the device,
// not into a file. Both "/" and "\\" separate.
bool IsSafeEntryName(const std::u16string& name);

// destination + "\\" + name with each "/" turned into "\\". `folderEnds`
// receives, for each "/" in the name, the length of the joined path up to it,
// so callers can create the parent folders in order.
std::u16string JoinEntryPath(const std::u16string& destination, const std::u16string& name,
                             std::vector<size_t>* folderEnds);

// Whether no file entry lands where another entry does: no two files share a
// path, and no file's path is a folder entry or a parent folder of another
// entry. Paths compare as Windows would match them for the common cases:
// either separator, ASCII letters in any case, trailing dots and blanks of a
// component dropped, and any two characters beyond ASCII taken as the same. `isFolder[i]` tells whether names[i] is a folder entry.
// Only archives where this holds may have their files written in any order.
bool EntriesLandApart(const std::vector<std::u16string>& names, const std::vector<bool>& isFolder);

}  // namespace klp::extract
