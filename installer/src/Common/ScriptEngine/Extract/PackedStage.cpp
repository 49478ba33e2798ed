#include "PackedStage.h"

#include <algorithm>

#include "ExtractStatus.h"

namespace klp::extract {

PackedStage::PackedStage(ByteSource& source, uint64_t offset, uint64_t size)
    : source_(source), next_(offset), left_(size) {}

int PackedStage::Look(const uint8_t** data, size_t* size) {
  if (viewSize_ == 0 && left_ != 0) {
    size_t got = 0;
    if (const uint8_t* inPlace = source_.DataAt(next_)) {
      const uint64_t total = source_.Size();
      const uint64_t available = next_ < total ? total - next_ : 0;
      got = static_cast<size_t>(std::min<uint64_t>({left_, available, SIZE_MAX}));
      view_ = inPlace;
    } else {
      if (!buffer_) buffer_.reset(new uint8_t[kBufferSize]);
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left_, kBufferSize));
      const int status = source_.ReadAt(next_, buffer_.get(), want, &got);
      if (status != kOk) return status;
      view_ = buffer_.get();
    }
    // A source shorter than the archive claims simply ends the stream here;
    // the stage reading it decides whether that is an error.
    if (got == 0) left_ = 0;
    next_ += got;
    left_ -= got;
    viewSize_ = got;
  }
  *data = view_;
  *size = viewSize_;
  return kOk;
}

void PackedStage::Skip(size_t count) {
  view_ += count;
  viewSize_ -= count;
}

}  // namespace klp::extract
