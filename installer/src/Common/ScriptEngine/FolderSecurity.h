// Folders that an elevated installer makes on machines that other accounts
// share: whoever can change a folder can change what the installer, and
// later the product's service, reads from it.
#pragma once

#include <string>
#include <utility>

namespace klp {

// Whether the path names a reparse point (a junction, a folder or file link).
bool IsReparsePoint(const std::wstring& path);

// Makes a new folder that only SYSTEM and Administrators may use, its rights
// not inherited from the parent. Fails when anything already exists at the
// path (so the folder is never one that someone else prepared); the parent
// must exist.
bool CreatePrivateFolder(const std::wstring& path);

// A new private folder (as CreatePrivateFolder) under `parent`, its name
// chosen by the system from `prefix`; empty when none could be made.
std::wstring CreateUniquePrivateFolder(const std::wstring& parent, const wchar_t* prefix);

// Makes a new folder with the rights an install folder of our own gets
// (SYSTEM and Administrators full control, users and app containers read and
// run), whatever its parent's; fails when anything exists at the path.
bool CreateInstallRightsFolder(const std::wstring& path);

// Puts the rights of CreateInstallRightsFolder on an existing folder again,
// in place of whatever it has, and passes them on to what it holds.
// Failures are traced and otherwise ignored.
void ApplyInstallRights(const std::wstring& path);

// Gives a file or folder that was moved into its place the rights its new
// parent passes on, in place of those it brought along: a move keeps them,
// and files staged in a folder of our own would stay as that folder made
// them. Failures are traced and otherwise ignored.
void InheritParentRights(const std::wstring& path);

// A folder of the run's own for files the installer writes and reads back
// (the offer's logo): new, administrators only, under the Windows temp
// folder, where users may add files but may neither rename nor remove what
// others made there; unlike in the user's temp folder nobody can swap it or
// its files. Removed with what it holds when the owner goes.
class PrivateTempFolder {
 public:
  PrivateTempFolder() = default;
  // Empty when none could be made.
  static PrivateTempFolder Create(const wchar_t* prefix);
  PrivateTempFolder(PrivateTempFolder&& other) noexcept : path_(std::exchange(other.path_, std::wstring())) {}
  PrivateTempFolder& operator=(PrivateTempFolder&& other) noexcept;
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
  ~PrivateTempFolder();

  const std::wstring& path() const { return path_; }
  explicit operator bool() const { return !path_.empty(); }

 private:
  explicit PrivateTempFolder(std::wstring path) : path_(std::move(path)) {}
  void Remove();
  std::wstring path_;
};

}  // namespace klp
