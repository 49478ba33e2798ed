// The payload resource as the packer stores it (tools/pack-installer): the
// archive's first six bytes permuted and masked, so the resource does not
// look like a 7z archive, the rest as 7-Zip wrote it.
//
// The scramble is undone in a private copy of those six bytes; the loaded
// resource is never written, so every use of it in one run (two extractions,
// an extraction and a copy to disk) sees the same stored bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteSource.h"

namespace klp {

// The stored image read as the original archive: the head from the private
// copy, everything after it in place from the image, which must outlive this.
class UnscrambledPayload final : public extract::ByteSource {
 public:
  static constexpr size_t kHeadSize = 6;

  // An image shorter than the head is taken as it is: it is no payload the
  // packer wrote, and the decoder reports it as such.
  UnscrambledPayload(const void* image, size_t size);

  uint64_t Size() const override { return size_; }
  int ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) override;
  const uint8_t* DataAt(uint64_t offset) const override;

  // The archive in two pieces: the unscrambled head, then the stored rest.
  const uint8_t* Head() const { return head_; }
  size_t HeadSize() const { return headSize_; }
  const uint8_t* Rest() const { return image_ + headSize_; }
  size_t RestSize() const { return size_ - headSize_; }

 private:
  const uint8_t* image_;
  size_t size_;
  size_t headSize_;
  uint8_t head_[kHeadSize] = {};
};

}  // namespace klp
