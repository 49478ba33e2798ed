#include "Bcj2Stage.h"

#include <algorithm>
#include <cstring>

#include "Bcj2.h"
#include "ExtractStatus.h"

namespace klp::extract {
namespace {

// The CALL and JUMP streams hold 32-bit targets that the decoder reads whole
// and aligned, so they are copied into word buffers and handed over in
// multiples of 4; the main and range-coder streams are read in place.
class WordInput {
 public:
  explicit WordInput(Stage& input) : input_(input) {}

  int Fill() {
    if (end_ - begin_ >= 4 || ended_) return kOk;
    uint8_t* bytes = Bytes();
    std::memmove(bytes, bytes + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < kSize && !ended_) {
      const uint8_t* data;
      size_t size;
      const int status = input_.Look(&data, &size);
      if (status != kOk) return status;
      if (size == 0) {
        ended_ = true;
        break;
      }
      const size_t take = std::min(size, kSize - end_);
      std::memcpy(bytes + end_, data, take);
      input_.Skip(take);
      end_ += take;
    }
    return kOk;
  }

  const Byte* Begin() { return Bytes() + begin_; }
  const Byte* Limit() { return Bytes() + begin_ + ((end_ - begin_) & ~size_t{3}); }
  void ConsumedUpTo(const Byte* position) { begin_ = static_cast<size_t>(position - Bytes()); }
  bool AtEnd() const { return ended_ && begin_ == end_; }

 private:
  static constexpr size_t kSize = size_t{1} << 14;
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words_); }

  Stage& input_;
  uint32_t words_[kSize / 4];
  size_t begin_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
};

class Bcj2Stage final : public Stage {
 public:
  Bcj2Stage(Stage* const inputs[4], uint64_t unpackSize)
      : main_(*inputs[BCJ2_STREAM_MAIN]),
        rc_(*inputs[BCJ2_STREAM_RC]),
        call_(*inputs[BCJ2_STREAM_CALL]),
        jump_(*inputs[BCJ2_STREAM_JUMP]),
        outLeft_(unpackSize) {
    Bcj2Dec_Init(&decoder_);
  }

  int Look(const uint8_t** data, size_t* size) override {
    if (begin_ == end_ && !finished_) {
      const int status = DecodeMore();
      if (status != kOk) return status;
    }
    *data = output_ + begin_;
    *size = end_ - begin_;
    return kOk;
  }

  void Skip(size_t count) override { begin_ += count; }

 private:
  static constexpr size_t kOutputSize = size_t{1} << 16;

  int DecodeMore() {
    begin_ = end_ = 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kOutputSize, outLeft_));
    while (end_ < want) {
      bool progress;
      const int status = Step(want, &progress);
      if (status != kOk) return status;
      // The decoder stopped for a stream that has nothing more to give.
      if (!progress) return kErrorData;
    }
    outLeft_ -= end_;
    return outLeft_ == 0 ? CheckEnd() : kOk;
  }

  // Once all output is there every input must be used up and the decoder
  // must stand between instructions with its range coder flushed. Calls with
  // no room for output let it take the range-coder bytes it still needs.
  int CheckEnd() {
    for (;;) {
      bool progress;
      const int status = Step(end_, &progress);
      if (status != kOk) return status;
      if (!progress) break;
    }
    bool mainEnded, rcEnded;
    int status = main_.AtEnd(&mainEnded);
    if (status == kOk) status = rc_.AtEnd(&rcEnded);
    if (status != kOk) return status;
    if (!mainEnded || !rcEnded || !call_.AtEnd() || !jump_.AtEnd() ||
        !Bcj2Dec_IsMaybeFinished(&decoder_)) {
      return kErrorData;
    }
    finished_ = true;
    return kOk;
  }

  // One decoder call with output allowed up to `limit`; `*progress` tells
  // whether it used any input or produced any output.
  int Step(size_t limit, bool* progress) {
    const uint8_t* mainData;
    const uint8_t* rcData;
    size_t mainSize, rcSize;
    int status = main_.Look(&mainData, &mainSize);
    if (status == kOk) status = rc_.Look(&rcData, &rcSize);
    if (status == kOk) status = call_.Fill();
    if (status == kOk) status = jump_.Fill();
    if (status != kOk) return status;
    // An ended stream may show no buffer at all; the decoder only compares
    // its pointers, so give it a valid empty range.
    if (mainSize == 0) mainData = &empty_;
    if (rcSize == 0) rcData = &empty_;

    CBcj2Dec& d = decoder_;
    d.bufs[BCJ2_STREAM_MAIN] = mainData;
    d.lims[BCJ2_STREAM_MAIN] = mainData + mainSize;
    d.bufs[BCJ2_STREAM_RC] = rcData;
    d.lims[BCJ2_STREAM_RC] = rcData + rcSize;
    d.bufs[BCJ2_STREAM_CALL] = call_.Begin();
    d.lims[BCJ2_STREAM_CALL] = call_.Limit();
    d.bufs[BCJ2_STREAM_JUMP] = jump_.Begin();
    d.lims[BCJ2_STREAM_JUMP] = jump_.Limit();
    d.dest = output_ + end_;
    d.destLim = output_ + limit;
    const Byte* callBefore = d.bufs[BCJ2_STREAM_CALL];
    const Byte* jumpBefore = d.bufs[BCJ2_STREAM_JUMP];

    const SRes result = Bcj2Dec_Decode(&d);

    const size_t mainUsed = static_cast<size_t>(d.bufs[BCJ2_STREAM_MAIN] - mainData);
    const size_t rcUsed = static_cast<size_t>(d.bufs[BCJ2_STREAM_RC] - rcData);
    const size_t produced = static_cast<size_t>(d.dest - (output_ + end_));
    main_.Skip(mainUsed);
    rc_.Skip(rcUsed);
    call_.ConsumedUpTo(d.bufs[BCJ2_STREAM_CALL]);
    jump_.ConsumedUpTo(d.bufs[BCJ2_STREAM_JUMP]);
    end_ += produced;
    *progress = mainUsed != 0 || rcUsed != 0 || produced != 0 ||
                d.bufs[BCJ2_STREAM_CALL] != callBefore || d.bufs[BCJ2_STREAM_JUMP] != jumpBefore;
    return result == SZ_OK ? kOk : result;
  }

  Stage& main_;
  Stage& rc_;
  WordInput call_;
  WordInput jump_;
  uint64_t outLeft_;
  CBcj2Dec decoder_;
  bool finished_ = false;
  Byte empty_ = 0;
  uint8_t output_[kOutputSize];
  size_t begin_ = 0;  // first output byte not yet consumed
  size_t end_ = 0;    // end of the output decoded so far
};

}  // namespace

std::unique_ptr<Stage> MakeBcj2Stage(Stage* const inputs[4], uint64_t unpackSize) {
  return std::make_unique<Bcj2Stage>(inputs, unpackSize);
}

}  // namespace klp::extract
