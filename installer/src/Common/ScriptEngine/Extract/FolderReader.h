// Streams the decoded bytes of one folder (solid block) of an archive: builds
// the chain of stages its coder graph describes and checks the folder's CRC
// as the bytes go by.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "7z.h"
#include "ByteSource.h"
#include "Stage.h"

namespace klp::extract {

class FolderReader {
 public:
  // Replaces the current folder, if any, by folder `folderIndex` of `db`.
  // kErrorUnsupported for methods or coder layouts this decoder lacks.
  int Open(const CSzArEx& db, uint32_t folderIndex, ByteSource& source);

  bool IsOpen(uint32_t folderIndex) const { return root_ != nullptr && folderIndex_ == folderIndex; }
  uint64_t Position() const { return position_; }
  uint64_t Size() const { return size_; }

  // As Stage::Look/Skip over the folder's output. An error stays: every
  // later call returns it again.
  int Look(const uint8_t** data, size_t* size);
  void Skip(size_t count);

  // Decodes and drops bytes up to `position` (not before the current one).
  int SkipTo(uint64_t position);

  // Once all bytes are consumed: the decoders ended cleanly and the folder
  // CRC, when the archive has one, matches.
  int Finish();

 private:
  int Build(const CSzArEx& db, uint32_t folderIndex, ByteSource& source);

  std::vector<std::unique_ptr<Stage>> stages_;  // owners, inputs first
  Stage* root_ = nullptr;
  const uint8_t* view_ = nullptr;  // what the last Look showed
  uint32_t folderIndex_ = 0;
  uint64_t position_ = 0;
  uint64_t size_ = 0;
  bool hasCrc_ = false;
  uint32_t expectedCrc_ = 0;
  uint32_t crc_ = 0;
  int error_ = 0;
};

}  // namespace klp::extract
