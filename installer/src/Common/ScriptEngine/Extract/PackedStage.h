// A packed stream: a byte range of the archive, read in place from a memory
// source or through a buffer from any other source.
#pragma once

#include <memory>

#include "ByteSource.h"
#include "Stage.h"

namespace klp::extract {

class PackedStage final : public Stage {
 public:
  PackedStage(ByteSource& source, uint64_t offset, uint64_t size);

  int Look(const uint8_t** data, size_t* size) override;
  void Skip(size_t count) override;

 private:
  static constexpr size_t kBufferSize = size_t{1} << 18;

  ByteSource& source_;
  uint64_t next_;  // source offset of the first byte not yet viewed
  uint64_t left_;  // bytes of the range not yet viewed
  const uint8_t* view_ = nullptr;
  size_t viewSize_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
};

}  // namespace klp::extract
