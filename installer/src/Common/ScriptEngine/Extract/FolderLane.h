// The files of one folder (solid block) written on a worker thread, so that
// folders decode and land on disk at the same time. The calling thread takes
// each entry's outcome in archive order and answers the error callback for
// the lane: callbacks still run on the calling thread, in archive order,
// while the lane's own file operations run ahead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "7z.h"
#include "ByteSource.h"
#include "EntryWriter.h"
#include "FileSystem.h"

namespace klp::extract {

struct LaneEntry {
  uint32_t index;
  std::u16string path;
  std::vector<size_t> folderEnds;  // parent folders to ask for first
};

class FolderLane {
 public:
  // Starts writing `entries` (the folder's file entries, in archive order).
  // `source` must allow reads from several threads; it, `db`, `fileSystem`
  // and `entries` must outlive the lane. `askErrors`: whether the caller has an error
  // callback (without one a failed creation stops, as on the calling thread).
  FolderLane(const CSzArEx& db, uint32_t folderIndex, ByteSource& source, FileSystem& fileSystem,
             bool overwriteReadOnly, bool askErrors, const std::vector<LaneEntry>& entries);
  // Stops the lane between two writes and waits for it.
  ~FolderLane();
  FolderLane(const FolderLane&) = delete;
  FolderLane& operator=(const FolderLane&) = delete;

  // Whether the folder's decoders found no memory before any entry was
  // touched, so a new lane may try again once others have ended.
  bool StartedShortOfMemory();

  // The next entry's outcome, as EntryWriter::Write gives it; waits for it,
  // calling `ask` here when the lane needs an answer. Rethrows what the file
  // side threw on the lane; kErrorMem when the lane started short of memory.
  int Next(const AskOnError& ask, uint32_t* skipped);

 private:
  struct Outcome {
    int status;
    uint32_t skipped;
    std::exception_ptr thrown;
  };

  void Work();
  void Post(Outcome outcome);
  int AskCaller(const std::u16string& path, uint32_t error);

  const CSzArEx& db_;
  uint32_t folderIndex_;
  ByteSource& source_;
  FileSystem& fs_;
  bool overwriteReadOnly_;
  bool askErrors_;
  const std::vector<LaneEntry>& entries_;
  std::atomic<bool> stopping_{false};

  std::mutex mutex_;
  std::condition_variable changed_;
  bool opened_ = false;
  bool shortOfMemory_ = false;
  std::deque<Outcome> outcomes_;
  // A question for the caller's error callback, and its answer.
  bool asking_ = false;
  std::u16string askPath_;
  uint32_t askError_ = 0;
  bool answered_ = false;
  int answer_ = 0;

  std::thread worker_;
};

}  // namespace klp::extract
