// Keeps the folder the extraction is writing and the next ones in archive
// order decoding, each on its own worker (FolderPipe), so every core can
// decode while files are still created and written one after the other.
// Memory: `depth` folders' decoders (each about its dictionary) plus
// FolderPipe's queue per folder.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "7z.h"
#include "ArchiveDb.h"
#include "ByteSource.h"
#include "EntryWriter.h"
#include "FolderPipe.h"

namespace klp::extract {

// Serialises ReadAt for sources that keep a file position; blocks in memory
// are read in place without it.
class LockedByteSource final : public ByteSource {
 public:
  explicit LockedByteSource(ByteSource& source) : source_(source) {}
  uint64_t Size() const override { return source_.Size(); }
  int ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return source_.ReadAt(offset, buffer, size, read);
  }
  const uint8_t* DataAt(uint64_t offset) const override { return source_.DataAt(offset); }

 private:
  ByteSource& source_;
  std::mutex mutex_;
};

class DecodeAhead final : public FolderPipes {
 public:
  // How many folders decode at once: one per core, at most kMaxDepth.
  static constexpr unsigned kMaxDepth = 2;
  static unsigned DefaultDepth();

  // `depth` 0: DefaultDepth().
  DecodeAhead(const CSzArEx& db, ByteSource& source, unsigned depth);

  // The pipe of folder `folderIndex`, at or before `position`: the one
  // already decoding ahead, or a new one when there is none or it has gone
  // past `position`. Pipes of other folders end but for the next ones in
  // order, which start.
  FolderPipe& Open(uint32_t folderIndex, uint64_t position) override;

 private:
  void Start(size_t rank);

  const CSzArEx& db_;
  LockedByteSource source_;
  unsigned depth_;
  FolderOrder order_;
  std::vector<std::unique_ptr<FolderPipe>> pipes_;  // by rank; only a window is filled
};

}  // namespace klp::extract
