// The install folder of an elevated install, and every folder on the way
// to it. The installer registers a service, a shell extension and a COM
// control from it, and the uninstaller runs its scripts from it, all with
// administrator rights: whoever could add or swap a file there, or rename
// or relink a folder above it, would choose what runs. A path through a
// link or a junction is refused anywhere, not only at its end.
#pragma once

#include <string>

namespace klp {

// Makes the install folder with any missing parents, or accepts an existing
// one that only administrators may change, and puts the product's rights on
// it again (an upgrade keeps no rights that drifted). Every folder on the
// way must be one no one else may remove, rename or re-link. Folders made
// here outside the system's program-files folders get rights of their own
// (SYSTEM and Administrators full control, users and app containers read
// and run) instead of the parent's, which on C:\ or a data drive let every
// user change them; inside them they inherit the system's.
bool PrepareInstallFolder(const std::wstring& path);

// Whether an existing folder is one the product may be run from as it is:
// only administrators may change it, and the path to it is fixed.
bool IsTrustedInstallFolder(const std::wstring& path);

}  // namespace klp
