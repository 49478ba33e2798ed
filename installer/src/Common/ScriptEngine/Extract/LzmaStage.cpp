#include "LzmaStage.h"

#include <algorithm>
#include <new>

#include "Alloc.h"
#include "ExtractStatus.h"
#include "Lzma2Dec.h"
#include "LzmaDec.h"

namespace klp::extract {
namespace {

// The shared loop of both decoders. It follows the SDK's own folder decoder
// in what counts as a correct end (same statuses for damaged data) but stops
// whenever it has output to hand out, and wraps the dictionary when full.
class DictionaryStage : public Stage {
 public:
  ~DictionaryStage() override = default;

  int Look(const uint8_t** data, size_t* size) override {
    if (readPos_ == Decoder().dicPos && !finished_) {
      const int status = DecodeMore();
      if (status != kOk) return status;
    }
    *data = dictionary_.get() + readPos_;
    *size = Decoder().dicPos - readPos_;
    return kOk;
  }

  void Skip(size_t count) override { readPos_ += count; }

 protected:
  DictionaryStage(Stage& input, uint64_t unpackSize, bool endMarkOptional)
      : input_(input), outLeft_(unpackSize), endMarkOptional_(endMarkOptional) {}

  // Called once the probabilities are allocated, so the dictionary size is
  // known from the properties.
  int AllocateDictionary() {
    CLzmaDec& decoder = Decoder();
    const uint64_t wanted = std::max<uint64_t>(1, std::min<uint64_t>(decoder.prop.dicSize, outLeft_));
    dictionarySize_ = static_cast<size_t>(wanted);
    if (dictionarySize_ != wanted) return kErrorMem;
    dictionary_.reset(new (std::nothrow) uint8_t[dictionarySize_]);
    if (!dictionary_) return kErrorMem;
    decoder.dic = dictionary_.get();
    decoder.dicBufSize = dictionarySize_;
    return kOk;
  }

  virtual CLzmaDec& Decoder() = 0;
  virtual SRes Decode(SizeT dicLimit, const uint8_t* in, SizeT* inSize, ELzmaFinishMode mode,
                      ELzmaStatus* status) = 0;

 private:
  int DecodeMore() {
    CLzmaDec& decoder = Decoder();
    if (decoder.dicPos == dictionarySize_) decoder.dicPos = readPos_ = 0;
    for (;;) {
      const uint8_t* in;
      size_t inSize;
      int result = input_.Look(&in, &inSize);
      if (result != kOk) return result;

      const SizeT before = decoder.dicPos;
      const SizeT room = static_cast<SizeT>(std::min<uint64_t>(dictionarySize_ - before, outLeft_));
      const ELzmaFinishMode mode = room == outLeft_ ? LZMA_FINISH_END : LZMA_FINISH_ANY;
      SizeT consumed = inSize;
      ELzmaStatus status;
      result = Decode(before + room, in, &consumed, mode, &status);
      input_.Skip(consumed);
      const SizeT produced = decoder.dicPos - before;
      outLeft_ -= produced;
      if (result != SZ_OK) return result;

      if (status == LZMA_STATUS_FINISHED_WITH_MARK ||
          (endMarkOptional_ && outLeft_ == 0 && status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK)) {
        bool inputEnded;
        result = input_.AtEnd(&inputEnded);
        if (result != kOk) return result;
        if (outLeft_ == 0 && inputEnded) {
          finished_ = true;
          return kOk;
        }
        // An end mark with output or input left over is damage; without a
        // mark, the rest of the input may still be the mark.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) return kErrorData;
      }
      if (consumed == 0 && produced == 0) return kErrorData;
      // Output is handed out as it comes, except the last piece: that one
      // waits until the end of the stream is checked, so damage there is
      // reported before the final bytes are used.
      if (produced != 0 && outLeft_ != 0) return kOk;
    }
  }

  Stage& input_;
  uint64_t outLeft_;
  const bool endMarkOptional_;
  bool finished_ = false;
  std::unique_ptr<uint8_t[]> dictionary_;
  size_t dictionarySize_ = 0;
  size_t readPos_ = 0;  // first dictionary byte not yet consumed
};

class LzmaStage final : public DictionaryStage {
 public:
  LzmaStage(Stage& input, uint64_t unpackSize) : DictionaryStage(input, unpackSize, true) {
    LzmaDec_CONSTRUCT(&decoder_)
  }
  // Frees the probabilities only; the dictionary belongs to the base.
  ~LzmaStage() override { LzmaDec_FreeProbs(&decoder_, &g_Alloc); }

  int Init(const uint8_t* props, size_t propsSize) {
    const SRes result = LzmaDec_AllocateProbs(&decoder_, props, static_cast<unsigned>(propsSize), &g_Alloc);
    if (result != SZ_OK) return result;
    const int status = AllocateDictionary();
    if (status == kOk) LzmaDec_Init(&decoder_);
    return status;
  }

 private:
  CLzmaDec& Decoder() override { return decoder_; }
  SRes Decode(SizeT dicLimit, const uint8_t* in, SizeT* inSize, ELzmaFinishMode mode,
              ELzmaStatus* status) override {
    return LzmaDec_DecodeToDic(&decoder_, dicLimit, in, inSize, mode, status);
  }

  CLzmaDec decoder_;
};

class Lzma2Stage final : public DictionaryStage {
 public:
  Lzma2Stage(Stage& input, uint64_t unpackSize) : DictionaryStage(input, unpackSize, false) {
    Lzma2Dec_CONSTRUCT(&decoder_)
  }
  ~Lzma2Stage() override { Lzma2Dec_FreeProbs(&decoder_, &g_Alloc); }

  int Init(const uint8_t* props, size_t propsSize) {
    if (propsSize != 1) return kErrorData;
    const SRes result = Lzma2Dec_AllocateProbs(&decoder_, props[0], &g_Alloc);
    if (result != SZ_OK) return result;
    const int status = AllocateDictionary();
    if (status == kOk) Lzma2Dec_Init(&decoder_);
    return status;
  }

 private:
  CLzmaDec& Decoder() override { return decoder_.decoder; }
  SRes Decode(SizeT dicLimit, const uint8_t* in, SizeT* inSize, ELzmaFinishMode mode,
              ELzmaStatus* status) override {
    return Lzma2Dec_DecodeToDic(&decoder_, dicLimit, in, inSize, mode, status);
  }

  CLzma2Dec decoder_;
};

template <typename T>
int Make(Stage& input, const uint8_t* props, size_t propsSize, uint64_t unpackSize,
         std::unique_ptr<Stage>* stage) {
  auto made = std::make_unique<T>(input, unpackSize);
  const int status = made->Init(props, propsSize);
  if (status == kOk) *stage = std::move(made);
  return status;
}

}  // namespace

int MakeLzmaStage(Stage& input, const uint8_t* props, size_t propsSize, uint64_t unpackSize,
                  std::unique_ptr<Stage>* stage) {
  return Make<LzmaStage>(input, props, propsSize, unpackSize, stage);
}

int MakeLzma2Stage(Stage& input, const uint8_t* props, size_t propsSize, uint64_t unpackSize,
                   std::unique_ptr<Stage>* stage) {
  return Make<Lzma2Stage>(input, props, propsSize, unpackSize, stage);
}

}  // namespace klp::extract
