// Extracts a 7z archive into a folder, decoding each solid block as a stream
// so that memory stays near the largest dictionary whatever the payload size.
// Solid blocks decode on worker threads (two at once on a machine with two
// cores or more), so the peak is about the sum of two blocks' dictionaries
// plus a few MiB of queued output. When the archive has several blocks and
// no two entries land on the same path, each block's files are also written
// by its own worker, so two blocks decode and land on disk at the same time;
// otherwise the calling thread writes every file in archive order. Either
// way the callbacks run on the calling thread, in archive order, and every
// file's own operations come in the order below.
//
// For every entry, in archive order, the full path is
// destination + "\\" + name (the name's "/" become "\\"), and the folder up
// to each "/" is created first; the destination itself must exist. A folder
// entry is just created. A file entry goes: clear read-only (if asked and
// set), create, write in pieces of at most 4 MiB, set last-write time,
// close, set attributes, on-file callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ByteSource.h"
#include "ExtractStatus.h"
#include "FileSystem.h"

namespace klp::extract {

// How often one entry's file is tried again when the error callback asks.
constexpr int kMaxCreateRetries = 20;

struct ExtractOptions {
  // Clear the read-only attribute of an existing file before replacing it.
  bool overwriteReadOnly = false;

  // Called with the full path after a file was written, closed and given its
  // attributes.
  std::function<void(const std::u16string& path)> onFile;

  // Called when a file cannot be created, with its full path and the system
  // error code, again after each try that fails (a block's worker waits for
  // the answer). Return 0 to try once more
  // (at most kMaxCreateRetries times for one entry), 1 to skip the entry
  // (its error code becomes the pending result), anything else to stop.
  // Without it a creation failure stops the extraction.
  std::function<int(const std::u16string& path, uint32_t error)> onError;

  // How many folders (solid blocks) decode at once on worker threads; 0: one
  // per core, at most two. Each costs about its dictionary plus a few MiB of
  // queued output. With 1 every file is written on the calling thread.
  unsigned decodeThreads = 0;
};

// Returns kOk, a Status code, or the system error code of a skipped file
// that no later file entry superseded: each file written resets the result
// to kOk, so a skip on the last file entry is what the caller sees.
// Entry names that would leave the destination make it return kErrorArchive
// before anything is created. Damaged data gives the status the SDK's own
// whole-folder extraction gives for the same archive. Errors stop the
// extraction; what was written stays. A std::bad_alloc becomes kErrorMem; other exceptions from the
// callbacks or the file side pass through, releasing what the core holds.
int ExtractArchive(ByteSource& source, const std::u16string& destination, FileSystem& fileSystem,
                   const ExtractOptions& options);

}  // namespace klp::extract
