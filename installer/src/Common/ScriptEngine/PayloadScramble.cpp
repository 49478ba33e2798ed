#include "PayloadScramble.h"

#include <algorithm>
#include <cstring>

#include "ExtractStatus.h"

namespace klp {
namespace {

// Stored byte i is original byte kOrder[i] XOR kMask[i]; tools/payloadscramble.py
// (ORDER, MASK), which the packer scrambles with, must agree.
constexpr size_t kOrder[UnscrambledPayload::kHeadSize] = {5, 3, 1, 4, 2, 0};
constexpr uint8_t kMask[UnscrambledPayload::kHeadSize] = {'K', 'L', 'P', '7', 'Z', '!'};

}  // namespace

UnscrambledPayload::UnscrambledPayload(extract::ByteSource& stored) : stored_(stored) {
  uint8_t stored_head[kHeadSize] = {};
  size_t got = 0;
  // A head that cannot be read stays empty: the archive then reads short and
  // the decoder reports it.
  if (stored_.ReadAt(0, stored_head, kHeadSize, &got) != extract::kOk) got = 0;
  headSize_ = got;
  if (got < kHeadSize) {
    std::memcpy(head_, stored_head, got);
    return;
  }
  for (size_t i = 0; i < kHeadSize; ++i) head_[kOrder[i]] = stored_head[i] ^ kMask[i];
}

int UnscrambledPayload::ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) {
  *read = 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (offset < headSize_) {
    const size_t fromHead = std::min(size, headSize_ - static_cast<size_t>(offset));
    std::memcpy(out, head_ + offset, fromHead);
    out += fromHead;
    offset += fromHead;
    size -= fromHead;
    *read = fromHead;
  }
  if (size == 0) return extract::kOk;
  size_t fromStored = 0;
  const int status = stored_.ReadAt(offset, out, size, &fromStored);
  *read += fromStored;
  return status;
}

const uint8_t* UnscrambledPayload::DataAt(uint64_t offset) const {
  return offset >= headSize_ ? stored_.DataAt(offset) : nullptr;
}

}  // namespace klp
