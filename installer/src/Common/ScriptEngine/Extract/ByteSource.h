// Where the archive bytes come from: any seekable block of bytes. The
// installer reads its payload straight from the loaded resource (all but the
// few head bytes it unscrambles); other sources (a file) implement the same
// interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace klp::extract {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  virtual uint64_t Size() const = 0;

  // Copies up to `size` bytes from `offset` into `buffer` and stores the
  // count in `*read`; fewer than asked only at the end of the source.
  // Returns kOk or kErrorRead.
  virtual int ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) = 0;

  // The bytes from `offset` to the end of the source as one block in
  // memory, or nullptr. When present the decoder reads packed data in place
  // instead of copying it to a buffer. Asked per range, so a source whose
  // first bytes live elsewhere (the installer's unscrambled payload head)
  // still serves the rest in place.
  virtual const uint8_t* DataAt(uint64_t /*offset*/) const { return nullptr; }
};

// A view of bytes somebody else owns; nothing is copied, so the block must
// outlive the source.
class MemoryByteSource final : public ByteSource {
 public:
  MemoryByteSource(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}

  uint64_t Size() const override { return size_; }
  int ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) override;
  const uint8_t* DataAt(uint64_t offset) const override { return offset <= size_ ? data_ + offset : nullptr; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace klp::extract
