// Deleting one file-system entry from a handle, never through a link. The
// installer and uninstaller run as administrator over folders that other
// accounts may have written to: a junction, symbolic link or mount point
// anywhere on a path would send a delete by name into a folder of theirs.
// So each entry is opened without following a link at its end, the handle
// is asked where the object really is, and only an object found at the path
// asked for is deleted, by that handle. A link at the end of the path goes
// as a link.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "KLPScriptEngine.h"
#include "WinHandles.h"

namespace klp {

// What a delete reports for a path that passes through a link: the system's
// ERROR_REPARSE_POINT_ENCOUNTERED ("would have required following a reparse
// point"). Nothing is deleted there, now or later.
constexpr uint32_t kErrorThroughLink = 4395;

// A path in two forms: as the caller wrote it (what traces and reports
// show) and as the system names the place (full, long names), which the
// handle's own path must match.
struct EntryPath {
  std::wstring given;
  std::wstring actual;

  static EntryPath Of(const std::wstring& path);
  EntryPath Child(const std::wstring& name) const;
};

// An entry opened for deleting, link or not, and confirmed to be where its
// path says.
class EntryHandle {
 public:
  static EntryHandle Open(const EntryPath& path);

  bool opened() const { return static_cast<bool>(handle_); }
  // Opened, but the object is elsewhere: the path passes through a link.
  bool elsewhere() const { return elsewhere_; }
  // The system's error when it could not be opened.
  uint32_t error() const { return error_; }
  bool IsLink() const { return (attributes_ & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
  bool IsFolder() const { return (attributes_ & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  // Deletes the object (a link itself, a read-only file too); a folder goes
  // only when it is empty. False with the system's error left.
  bool Delete();

 private:
  UniqueFileHandle handle_;
  DWORD attributes_ = 0;
  uint32_t error_ = 0;
  bool elsewhere_ = false;
};

// The form of a path that the file functions take at any length.
std::wstring SystemPath(const std::wstring& actual);

// Deletes the one entry at `path` (a folder only when empty; a link as a
// link). A path through a link is refused with a trace line; onError, when
// given, hears of it (kErrorThroughLink) and of any other failure but a
// missing entry.
void DeleteEntry(const EntryPath& path, const DeleteErrorHandler& onError);

}  // namespace klp
