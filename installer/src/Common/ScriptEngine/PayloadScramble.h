// The payload resource as the packer stores it (tools/payloadscramble.py): the
// archive's first six bytes permuted and masked, so the resource does not
// look like a 7z archive, the rest as 7-Zip wrote it.
//
// The scramble is undone in a private copy of those six bytes; the stored
// bytes are never written, so every use of the resource in one run (two
// extractions, an extraction and a copy to disk) sees the same stored bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteSource.h"

namespace klp {

// The stored bytes read as the original archive: the head from the private
// copy, everything after it from `stored` (the loaded image, or the
// program's file at the resource's place), which must outlive this.
class UnscrambledPayload final : public extract::ByteSource {
 public:
  static constexpr size_t kHeadSize = 6;

  // Stored bytes shorter than the head are taken as they are: they are no
  // payload the packer wrote, and the decoder reports them as such.
  explicit UnscrambledPayload(extract::ByteSource& stored);

  uint64_t Size() const override { return stored_.Size(); }
  int ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) override;
  const uint8_t* DataAt(uint64_t offset) const override;

  // The unscrambled head; the rest is the stored bytes after it.
  const uint8_t* Head() const { return head_; }
  size_t HeadSize() const { return headSize_; }

 private:
  extract::ByteSource& stored_;
  size_t headSize_ = 0;
  uint8_t head_[kHeadSize] = {};
};

}  // namespace klp
