#include "PayloadScramble.h"

#include <algorithm>
#include <cstring>

#include "ExtractStatus.h"

namespace klp {
namespace {

// Stored byte i is original byte kOrder[i] XOR kMask[i]; tools/pack-installer
// (SCRAMBLE_ORDER, SCRAMBLE_MASK) must agree.
constexpr size_t kOrder[UnscrambledPayload::kHeadSize] = {5, 3, 1, 4, 2, 0};
constexpr uint8_t kMask[UnscrambledPayload::kHeadSize] = {'K', 'L', 'P', '7', 'Z', '!'};

}  // namespace

UnscrambledPayload::UnscrambledPayload(const void* image, size_t size)
    : image_(static_cast<const uint8_t*>(image)), size_(size), headSize_(std::min(size, kHeadSize)) {
  if (size < kHeadSize) {
    if (size != 0) std::memcpy(head_, image_, size);
    return;
  }
  for (size_t i = 0; i < kHeadSize; ++i) head_[kOrder[i]] = image_[i] ^ kMask[i];
}

int UnscrambledPayload::ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) {
  *read = 0;
  if (offset >= size_) return extract::kOk;
  size = static_cast<size_t>(std::min<uint64_t>(size, size_ - offset));
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (offset < headSize_) {
    const size_t fromHead = std::min(size, headSize_ - static_cast<size_t>(offset));
    std::memcpy(out, head_ + offset, fromHead);
    out += fromHead;
    offset += fromHead;
    size -= fromHead;
    *read = fromHead;
  }
  std::memcpy(out, image_ + offset, size);
  *read += size;
  return extract::kOk;
}

const uint8_t* UnscrambledPayload::DataAt(uint64_t offset) const {
  return offset >= headSize_ && offset <= size_ ? image_ + offset : nullptr;
}

}  // namespace klp
