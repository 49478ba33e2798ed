#include "FilterStage.h"

#include <algorithm>
#include <cstring>

#include "Bra.h"
#include "CpuArch.h"
#include "Delta.h"
#include "ExtractStatus.h"

namespace klp::extract {
namespace {

enum : uint32_t {
  kDelta = 3,
  kArm64 = 0xa,
  kRiscv = 0xb,
  kX86 = 0x3030103,
  kPpc = 0x3030205,
  kIa64 = 0x3030401,
  kArm = 0x3030501,
  kArmt = 0x3030701,
  kSparc = 0x3030805,
};

// A converter with the state it carries from one piece of the stream to the
// next: the position (pc) for all, the x86 look-behind mask, Delta's history.
struct Converter {
  enum class Kind { kX86, kPlain, kDelta } kind = Kind::kPlain;
  z7_Func_BranchConv plain = nullptr;
  uint32_t pc = 0;
  uint32_t x86State = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
  unsigned delta = 0;
  Byte deltaState[DELTA_STATE_SIZE] = {};

  // Converts what it can of [data, data + size) and returns how much; the
  // rest (an instruction that may continue in the next piece) waits.
  size_t Run(uint8_t* data, size_t size) {
    size_t done = size;
    switch (kind) {
      case Kind::kX86:
        done = static_cast<size_t>(z7_BranchConvSt_X86_Dec(data, size, pc, &x86State) - data);
        break;
      case Kind::kPlain:
        done = static_cast<size_t>(plain(data, size, pc) - data);
        break;
      case Kind::kDelta:
        Delta_Decode(deltaState, delta, data, size);
        break;
    }
    pc += static_cast<uint32_t>(done);
    return done;
  }
};

int Configure(uint32_t methodId, const uint8_t* props, size_t propsSize, Converter* c) {
  switch (methodId) {
    case kDelta:
      if (propsSize != 1) return kErrorUnsupported;
      c->kind = Converter::Kind::kDelta;
      c->delta = props[0] + 1u;
      Delta_Init(c->deltaState);
      return kOk;
    case kArm64:
    case kRiscv: {
      // These two may start at a given address.
      if (propsSize == 4) {
        c->pc = GetUi32(props);
        if (c->pc & (methodId == kArm64 ? 3u : 1u)) return kErrorUnsupported;
      } else if (propsSize != 0) {
        return kErrorUnsupported;
      }
      c->plain = methodId == kArm64 ? z7_BranchConv_ARM64_Dec : z7_BranchConv_RISCV_Dec;
      return kOk;
    }
    default:
      break;
  }
  if (propsSize != 0) return kErrorUnsupported;
  switch (methodId) {
    case kX86: c->kind = Converter::Kind::kX86; return kOk;
    case kPpc: c->plain = z7_BranchConv_PPC_Dec; return kOk;
    case kIa64: c->plain = z7_BranchConv_IA64_Dec; return kOk;
    case kArm: c->plain = z7_BranchConv_ARM_Dec; return kOk;
    case kArmt: c->plain = z7_BranchConv_ARMT_Dec; return kOk;
    case kSparc: c->plain = z7_BranchConv_SPARC_Dec; return kOk;
    default: return kErrorUnsupported;
  }
}

class FilterStage final : public Stage {
 public:
  FilterStage(Stage& input, const Converter& converter, uint64_t unpackSize)
      : input_(input), converter_(converter), inLeft_(unpackSize) {}

  int Look(const uint8_t** data, size_t* size) override {
    if (begin_ == converted_) {
      const int status = Refill();
      if (status != kOk) return status;
    }
    *data = buffer_ + begin_;
    *size = converted_ - begin_;
    return kOk;
  }

  void Skip(size_t count) override { begin_ += count; }

 private:
  // A multiple of every converter's alignment (16 for IA64), so positions in
  // the buffer keep the alignment they have in the stream.
  static constexpr size_t kBufferSize = size_t{1} << 16;

  int Refill() {
    const size_t held = filled_ - converted_;
    std::memmove(buffer_, buffer_ + converted_, held);
    filled_ = held;
    begin_ = converted_ = 0;
    while (filled_ < kBufferSize && inLeft_ != 0) {
      const uint8_t* in;
      size_t inSize;
      const int status = input_.Look(&in, &inSize);
      if (status != kOk) return status;
      if (inSize == 0) return kErrorData;  // shorter than the archive says
      const size_t take = static_cast<size_t>(std::min<uint64_t>({inSize, kBufferSize - filled_, inLeft_}));
      std::memcpy(buffer_ + filled_, in, take);
      input_.Skip(take);
      filled_ += take;
      inLeft_ -= take;
    }
    if (inLeft_ == 0 && !inputChecked_) {
      bool ended;
      const int status = input_.AtEnd(&ended);
      if (status != kOk) return status;
      if (!ended) return kErrorData;  // longer than the archive says
      inputChecked_ = true;
    }
    converted_ = converter_.Run(buffer_, filled_);
    // At the end the held-back tail is too short to hold a branch and
    // passes unchanged, as it does when the whole stream is converted at once.
    if (inLeft_ == 0) converted_ = filled_;
    return kOk;
  }

  Stage& input_;
  Converter converter_;
  uint64_t inLeft_;
  bool inputChecked_ = false;
  alignas(16) uint8_t buffer_[kBufferSize];
  size_t begin_ = 0;      // first converted byte not yet consumed
  size_t converted_ = 0;  // end of the converted bytes
  size_t filled_ = 0;     // end of the bytes read from the input
};

}  // namespace

int MakeFilterStage(Stage& input, uint32_t methodId, const uint8_t* props, size_t propsSize,
                    uint64_t unpackSize, std::unique_ptr<Stage>* stage) {
  Converter converter;
  const int status = Configure(methodId, props, propsSize, &converter);
  if (status == kOk) *stage = std::make_unique<FilterStage>(input, converter, unpackSize);
  return status;
}

}  // namespace klp::extract
