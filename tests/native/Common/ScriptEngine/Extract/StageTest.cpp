// The filter and BCJ2 stages against the SDK's one-shot encoders: whatever
// the piece sizes their inputs arrive in, and wherever an instruction falls
// against the stage's own buffer boundaries, the stream must decode to the
// original bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "Bcj2.h"
#include "Bcj2Stage.h"
#include "Bra.h"
#include "Delta.h"
#include "ExtractStatus.h"
#include "FilterStage.h"
#include "TestSupport.h"

namespace klp::extract::test {
namespace {

// Hands out a byte vector in pieces whose sizes cycle through a pattern.
class ChunkedStage : public Stage {
 public:
  // The pattern must hold at least one size and no zeros: Look takes the turn modulo the pattern
  // length, and a zero piece would look like the end of the data.
  ChunkedStage(Bytes data, std::vector<size_t> pieces) : data_(std::move(data)), pieces_(std::move(pieces)) {}

  // Looking again without a Skip gives the same piece. At the end of the data the remaining length
  // is 0, so the size becomes 0 while the status stays kOk.
  int Look(const uint8_t** data, size_t* size) override {
    *data = data_.data() + position_;
    *size = std::min(pieces_[turn_ % pieces_.size()], data_.size() - position_);
    return kOk;
  }
  // Any Skip moves on to the next piece size, even if it took only part of the current piece. With
  // pieces {5, 1}, skipping 2 of the first 5 bytes makes the next Look offer 1 byte, not the 3
  // left over.
  void Skip(size_t count) override {
    position_ += count;
    ++turn_;
  }

 private:
  Bytes data_;
  std::vector<size_t> pieces_;
  size_t position_ = 0;
  size_t turn_ = 0;
};

// Reads a stage to its end, taking at most `step` bytes per Skip.
int Drain(Stage& stage, Bytes* out, size_t step = 1000) {
  for (;;) {
    const uint8_t* data;
    size_t size;
    const int status = stage.Look(&data, &size);
    // An empty look with kOk is the end of the stream. On an error, the bytes decoded before it
    // stay in `out`.
    if (status != kOk || size == 0) return status;
    size = std::min(size, step);
    out->insert(out->end(), data, data + size);
    stage.Skip(size);
  }
}

// One filter under test: `props` is what the decoding stage is given, and `encode` converts the
// bytes in place with the matching settings.
struct FilterCase {
  const char* name;
  uint32_t methodId;
  Bytes props;
  void (*encode)(Bytes& data);
};

// Where props hold a start address it is little-endian and must equal the address passed to the
// encoder: {0x00, 0x10, 0, 0} is 0x1000. Delta stores its distance less one, so {2} goes with
// distance 3.
const FilterCase kFilters[] = {
    {"x86", 0x3030103, {},
     [](Bytes& d) {
       UInt32 state = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
       z7_BranchConvSt_X86_Enc(d.data(), d.size(), 0, &state);
     }},
    {"ARM", 0x3030501, {}, [](Bytes& d) { z7_BranchConv_ARM_Enc(d.data(), d.size(), 0); }},
    {"ARMT", 0x3030701, {}, [](Bytes& d) { z7_BranchConv_ARMT_Enc(d.data(), d.size(), 0); }},
    {"ARM64 at 0x1000", 0xa, {0x00, 0x10, 0, 0}, [](Bytes& d) { z7_BranchConv_ARM64_Enc(d.data(), d.size(), 0x1000); }},
    {"PPC", 0x3030205, {}, [](Bytes& d) { z7_BranchConv_PPC_Enc(d.data(), d.size(), 0); }},
    {"SPARC", 0x3030805, {}, [](Bytes& d) { z7_BranchConv_SPARC_Enc(d.data(), d.size(), 0); }},
    {"IA64", 0x3030401, {}, [](Bytes& d) { z7_BranchConv_IA64_Enc(d.data(), d.size(), 0); }},
    {"RISCV at 0x2002", 0xb, {0x02, 0x20, 0, 0}, [](Bytes& d) { z7_BranchConv_RISCV_Enc(d.data(), d.size(), 0x2002); }},
    {"Delta:3", 3, {2},
     [](Bytes& d) {
       Byte state[DELTA_STATE_SIZE];
       Delta_Init(state);
       Delta_Encode(state, 3, d.data(), d.size());
     }},
};

TEST(FilterStage, DecodesWhatTheOneShotEncoderMade) {
  // Sizes around the stage's 64 KiB buffer, and shifts that move every
  // instruction across its boundaries.
  std::vector<size_t> sizes = {0, 1, 4, 5, 17, 65535, 65536, 65537};
  // Sixteen consecutive lengths just above three full buffers also vary how many bytes are left
  // over for the last, partial one.
  for (size_t shift = 0; shift < 16; ++shift) sizes.push_back(3 * 65536 + shift);
  // The first pattern makes the stage gather instructions from tiny pieces; the second offers one
  // byte more than its buffer holds.
  const std::vector<std::vector<size_t>> piecePatterns = {{1, 2, 3, 5, 7}, {65537}};

  for (const auto& filter : kFilters) {
    for (size_t size : sizes) {
      const Bytes original = CodeLikeBytes(size, size);
      Bytes encoded = original;
      filter.encode(encoded);
      for (const auto& pieces : piecePatterns) {
        ChunkedStage input(encoded, pieces);
        std::unique_ptr<Stage> stage;
        // These filters keep the length of the data, so the size of the original is also the
        // declared size of the output.
        ASSERT_EQ(MakeFilterStage(input, filter.methodId, filter.props.data(), filter.props.size(), size, &stage), kOk);
        Bytes decoded;
        ASSERT_EQ(Drain(*stage, &decoded), kOk) << filter.name << " size " << size;
        ASSERT_TRUE(decoded == original) << filter.name << " size " << size << " pieces " << pieces[0];
      }
    }
  }
}

TEST(FilterStage, InputOfTheWrongLengthIsDamage) {
  const Bytes data = CodeLikeBytes(1000, 1);
  // For 1000 bytes of input, a declared 999 leaves one byte over and 1001 lacks one. Creating the
  // stage succeeds either way; the mismatch shows only when it is drained.
  for (size_t declared : {999u, 1001u}) {
    ChunkedStage input(data, {300});
    std::unique_ptr<Stage> stage;
    ASSERT_EQ(MakeFilterStage(input, 0x3030103, nullptr, 0, declared, &stage), kOk);
    Bytes out;
    EXPECT_EQ(Drain(*stage, &out), kErrorData) << declared;
  }
}

TEST(FilterStage, RefusesPropertiesTheSdkRefuses) {
  // As a start address this is 1, which is neither a multiple of 4 nor even, so it fails both
  // alignment rules; `aligned` is 4.
  const Bytes four = {1, 0, 0, 0};
  const Bytes aligned = {4, 0, 0, 0};
  struct Case {
    uint32_t methodId;
    Bytes props;
    int status;
  } cases[] = {
      {0x3030103, four, kErrorUnsupported},  // x86 takes no start address
      {0xa, four, kErrorUnsupported},        // ARM64 start must be 4-aligned
      {0xa, aligned, kOk},
      {0xb, four, kErrorUnsupported},        // RISC-V start must be even
      {3, {}, kErrorUnsupported},            // Delta needs its distance
      {0x30401, {}, kErrorUnsupported},      // PPMd is not a filter
      {0x6F10701, {}, kErrorUnsupported},    // nor is AES
  };
  for (const auto& c : cases) {
    // The input is empty and the stage is never read, so the status under test comes from creation
    // alone.
    ChunkedStage input({}, {1});
    std::unique_ptr<Stage> stage;
    EXPECT_EQ(MakeFilterStage(input, c.methodId, c.props.data(), c.props.size(), 0, &stage), c.status)
        << std::hex << c.methodId;
  }
}

// The four BCJ2 streams of `data`, encoded in one call.
std::vector<Bytes> EncodeBcj2(const Bytes& data) {
  // Each stream gets room for the whole input and 64 bytes more, so that the single encode call
  // does not stop on a full buffer. The state check after it confirms that it finished.
  std::vector<Bytes> streams(BCJ2_NUM_STREAMS, Bytes(data.size() + 64));
  CBcj2Enc enc;
  Bcj2Enc_Init(&enc);
  for (int i = 0; i < BCJ2_NUM_STREAMS; ++i) {
    enc.bufs[i] = streams[i].data();
    enc.lims[i] = streams[i].data() + streams[i].size();
  }
  enc.src = data.data();
  enc.srcLim = data.data() + data.size();
  // This tells the encoder that no more input follows, so it also flushes its range coder in that
  // call.
  enc.finishMode = BCJ2_ENC_FINISH_MODE_END_STREAM;
  Bcj2Enc_Encode(&enc);
  EXPECT_EQ(enc.state, unsigned{BCJ2_ENC_STATE_FINISHED});
  // The encoder has advanced bufs[i] past the last byte it wrote; the distance from the start is
  // the stream's real length.
  for (int i = 0; i < BCJ2_NUM_STREAMS; ++i) streams[i].resize(enc.bufs[i] - streams[i].data());
  return streams;
}

// Patterns are reused in turn when there are fewer than four: {{3}} feeds all the streams in
// pieces of 3 bytes.
int DecodeBcj2(const std::vector<Bytes>& streams, const std::vector<std::vector<size_t>>& pieces,
               uint64_t size, Bytes* out) {
  // `inputs` owns the stages that the raw pointers refer to and is declared before the decoder, so
  // it is destroyed after it.
  std::vector<std::unique_ptr<ChunkedStage>> inputs;
  Stage* raw[BCJ2_NUM_STREAMS];
  for (int i = 0; i < BCJ2_NUM_STREAMS; ++i) {
    inputs.push_back(std::make_unique<ChunkedStage>(streams[i], pieces[i % pieces.size()]));
    raw[i] = inputs.back().get();
  }
  auto stage = MakeBcj2Stage(raw, size);
  return Drain(*stage, out, 777);
}

TEST(Bcj2Stage, DecodesWhatTheOneShotEncoderMade) {
  const std::vector<std::vector<std::vector<size_t>>> piecePatterns = {
      {{1 << 20}},                          // everything at once
      {{1, 2, 3}, {5, 1}, {7}, {1}},        // main, call, jump, rc in odd pieces
      {{4096}, {4}, {8, 3}, {2, 9}},
  };
  // An x86 call or jump is an opcode and a four-byte target, so lengths 5 and 6 are the first with
  // room for a whole one.
  std::vector<size_t> sizes = {0, 1, 5, 6, 100};
  for (size_t shift = 0; shift < 8; ++shift) sizes.push_back(2 * 65536 + shift);
  for (size_t size : sizes) {
    const Bytes original = CodeLikeBytes(size, 40 + size);
    const auto streams = EncodeBcj2(original);
    for (const auto& pieces : piecePatterns) {
      Bytes decoded;
      ASSERT_EQ(DecodeBcj2(streams, pieces, size, &decoded), kOk) << "size " << size;
      ASSERT_TRUE(decoded == original) << "size " << size << " pieces " << pieces[0][0];
    }
  }
}

TEST(Bcj2Stage, StreamsThatDoNotAddUpAreDamage) {
  const Bytes original = CodeLikeBytes(50000, 9);
  const auto good = EncodeBcj2(original);
  // Targets take four bytes each, so at least two must be present: cutting one away then still
  // leaves a call stream to decode.
  ASSERT_GE(good[BCJ2_STREAM_CALL].size(), 8u);
  struct Case {
    const char* name;
    int stream;
    int delta;  // bytes removed (<0) or a zero byte added (>0)
  } cases[] = {
      {"call stream short of a whole target", BCJ2_STREAM_CALL, -1},
      {"call stream one target short", BCJ2_STREAM_CALL, -4},
      {"jump stream with a stray byte", BCJ2_STREAM_JUMP, +1},
      {"main stream with a stray byte", BCJ2_STREAM_MAIN, +1},
      {"main stream short", BCJ2_STREAM_MAIN, -1},
      {"range coder stream short", BCJ2_STREAM_RC, -1},
      {"range coder stream with a stray byte", BCJ2_STREAM_RC, +1},
  };
  for (const auto& c : cases) {
    auto streams = good;
    Bytes& s = streams[c.stream];
    if (c.delta < 0) {
      // The negative delta is converted to size_t and the addition wraps around, which gives a
      // plain subtraction: a size of 8 and a delta of -4 make 4.
      s.resize(s.size() + c.delta);
    } else {
      s.push_back(0);
    }
    Bytes decoded;
    // The declared output size stays that of the original, so only the altered stream is at odds
    // with the rest.
    EXPECT_EQ(DecodeBcj2(streams, {{3}}, original.size(), &decoded), kErrorData) << c.name;
  }
}

}  // namespace
}  // namespace klp::extract::test
