// Writing one file entry of an archive: clear read-only when asked, create
// (asking the error callback after each failed try), write its bytes from
// its folder while checking its CRC, set the time, close, set attributes.
// Used by the extraction on the calling thread and by the folder lanes that
// write a folder's files on a worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "7z.h"
#include "ExtractArchive.h"
#include "FileSystem.h"
#include "FolderPipe.h"

namespace klp::extract {

// The error callback as ExtractOptions describes it; may be empty.
using AskOnError = std::function<int(const std::u16string& path, uint32_t error)>;

// Where an entry's bytes come from: the pipe of `folderIndex` at or before
// `position` (a new one when the one at hand is past it).
class FolderPipes {
 public:
  virtual FolderPipe& Open(uint32_t folderIndex, uint64_t position) = 0;

 protected:
  ~FolderPipes() = default;
};

class EntryWriter {
 public:
  // `stop`, when given, ends a write between pieces once it is set (the
  // entry then fails as a write would).
  EntryWriter(const CSzArEx& db, FileSystem& fileSystem, bool overwriteReadOnly,
              const std::atomic<bool>* stop = nullptr)
      : db_(db), fs_(fileSystem), overwriteReadOnly_(overwriteReadOnly), stop_(stop) {}

  // Writes file entry `index` to `path`. Returns the status that stops the
  // extraction, or kOk with `*skipped` set to the system error code of an
  // entry the callback chose to skip (0 when the file was written).
  int Write(uint32_t index, const std::u16string& path, FolderPipes& pipes, const AskOnError& ask,
            uint32_t* skipped);

 private:
  int WriteContents(uint32_t index, FolderPipes& pipes, OutputFile& file);

  const CSzArEx& db_;
  FileSystem& fs_;
  bool overwriteReadOnly_;
  const std::atomic<bool>* stop_;
};

}  // namespace klp::extract
