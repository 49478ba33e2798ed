// One folder (solid block) decoded on a worker thread ahead of its reader.
// The worker runs a FolderReader over the folder and hands its output over
// in chunks through a bounded queue; the reader sees the same bytes, the
// same errors at the same positions and the same end status as if it
// decoded the folder itself, while the decoding overlaps its writing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "7z.h"
#include "ByteSource.h"
#include "FolderReader.h"

namespace klp::extract {

class FolderPipe {
 public:
  // Output handed over in chunks of this size (the largest write), at most
  // this many waiting: with the one being filled and the one being read,
  // (kQueuedChunks + 2) * kChunkSize of buffers per folder at most. One
  // waiting is enough: a writer keeps up with a decoder of compressed data,
  // and behind stored data the queue is full whatever its length; two
  // folders at once each hold this much.
  static constexpr size_t kChunkSize = size_t{4} << 20;
  static constexpr size_t kQueuedChunks = 1;

  // Builds the folder's decoders here (so a missing method or a failed
  // allocation shows in OpenStatus) and starts the worker. `source` must
  // allow reads from several threads and outlive the pipe.
  FolderPipe(const CSzArEx& db, uint32_t folderIndex, ByteSource& source);
  // Stops the worker wherever it is and waits for it.
  ~FolderPipe();
  FolderPipe(const FolderPipe&) = delete;
  FolderPipe& operator=(const FolderPipe&) = delete;

  uint32_t FolderIndex() const { return folderIndex_; }
  int OpenStatus() const { return openStatus_; }

  // As FolderReader, over the same folder.
  uint64_t Position() const { return position_; }
  uint64_t Size() const { return size_; }
  int Look(const uint8_t** data, size_t* size);
  void Skip(size_t count);
  int SkipTo(uint64_t position);
  int Finish();

 private:
  void Work();
  // Worker side: waits for room, then queues `chunk`; false once stopped.
  bool Hand(std::vector<uint8_t>* chunk);
  void End(int lookStatus, int finishStatus);

  FolderReader reader_;  // the worker's alone once it runs
  uint32_t folderIndex_;
  int openStatus_;
  uint64_t size_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queued_;
  std::vector<std::vector<uint8_t>> spare_;  // read chunks, for the worker to fill again
  bool ended_ = false;       // no more chunks will come
  int lookStatus_ = 0;       // the error that ended the output early, or kOk
  int finishStatus_ = 0;     // FolderReader::Finish at the end of the output
  bool stopping_ = false;

  // Reader side.
  std::vector<uint8_t> current_;
  size_t offset_ = 0;
  uint64_t position_ = 0;
  int error_ = 0;

  std::thread worker_;
};

}  // namespace klp::extract
