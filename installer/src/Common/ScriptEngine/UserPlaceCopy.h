// Copying into a place that the signed-in user controls (the data folders
// of their profile) while the installer runs as administrator: the user can
// have made any name there a link to a system folder or file beforehand, or
// make one while the copy runs, and the installer would write there with
// rights the user does not have.
#pragma once

#include <string>

namespace klp {

// Copies the files and folders inside the folder `source` into the folder
// `destination`, making it and its missing parents. Nothing is written
// through a link:
// - every folder on the destination's path, from the drive root down, must
//   be a real folder (no reparse point) and is held open, shared for
//   reading only, until the copy ends: nobody can rename, remove or change
//   it meanwhile;
// - a folder the copy makes is new (it fails when anything is at its name)
//   and only SYSTEM and Administrators may change it while it is filled;
//   then it takes its parent's rights, so the user owns the copy as usual;
// - a file is only ever made new, never written over: whatever is at its
//   name (a file, a link, a hard link to another file) fails the copy.
// False at the first refusal, traced; what was copied before it stays.
bool CopyIntoUserPlace(const std::wstring& source, const std::wstring& destination);

}  // namespace klp
