/*
 * Turns a folder's coder description into a chain of stages and streams the decoded bytes out of
 * its last one. Open parses the description, and GraphBuilder recurses from the output coder
 * through its inputs down to the packed streams, creating inputs before the stage that reads them.
 * After that Look pulls data through the chain on demand, Skip consumes it and adds it to the CRC,
 * and Finish checks the end once everything is consumed. The first error is kept and returned by
 * later calls until the next Open.
 */
#include "FolderReader.h"

#include <algorithm>

#include "7zCrc.h"
#include "Bcj2Stage.h"
#include "DropUntil.h"
#include "ExtractStatus.h"
#include "FilterStage.h"
#include "LzmaStage.h"
#include "PackedStage.h"

namespace klp::extract {
namespace {

enum : uint32_t {
  kCopy = 0,
  kLzma2 = 0x21,
  kLzma = 0x30101,
  kBcj2 = 0x303011B,
};

// Walks a folder's coder graph from its output back to the packed streams.
// Every coder stream is fed either by another coder's output (a bond) or by
// a packed stream; the SDK's parser already made each of those used once.
class GraphBuilder {
 public:
  GraphBuilder(const CSzArEx& db, uint32_t folderIndex, const CSzFolder& folder, ByteSource& source,
               std::vector<std::unique_ptr<Stage>>* stages)
      : folder_(folder), source_(source), stages_(stages) {
    const CSzAr& ar = db.db;
    props_ = ar.CodersData + ar.FoCodersOffsets[folderIndex];
    unpackSizes_ = ar.CoderUnpackSizes + ar.FoToCoderUnpackSizes[folderIndex];
    packPositions_ = ar.PackPositions + ar.FoStartPackStreamIndex[folderIndex];
    dataPos_ = db.dataPos;
    // Input streams are numbered through the whole folder, coder after coder: coders with 4, 1 and
    // 1 streams start at 0, 4 and 5. Bonds and packed streams refer to these numbers.
    uint32_t next = 0;
    for (uint32_t c = 0; c < folder.NumCoders; ++c) {
      firstStream_[c] = next;
      next += folder.Coders[c].NumStreams;
    }
  }

  int Build(Stage** root) {
    uint64_t size;
    const int status = BuildCoder(folder_.UnpackStream, root, &size);
    if (status != kOk) return status;
    for (uint32_t c = 0; c < folder_.NumCoders; ++c) {
      if (!built_[c]) return kErrorUnsupported;  // a coder whose output goes nowhere
    }
    return kOk;
  }

 private:
  int BuildInput(uint32_t stream, Stage** stage, uint64_t* size) {
    for (uint32_t b = 0; b < folder_.NumBonds; ++b) {
      if (folder_.Bonds[b].InIndex == stream) return BuildCoder(folder_.Bonds[b].OutIndex, stage, size);
    }
    // Neighbouring positions bound a packed stream: with positions 0, 100 and 250, stream 1 starts
    // at 100 and is 150 bytes long.
    for (uint32_t p = 0; p < folder_.NumPackStreams; ++p) {
      if (folder_.PackStreams[p] != stream) continue;
      *size = packPositions_[p + 1] - packPositions_[p];
      *stage = Keep(std::make_unique<PackedStage>(source_, dataPos_ + packPositions_[p], *size));
      return kOk;
    }
    return kErrorUnsupported;
  }

  int BuildCoder(uint32_t index, Stage** stage, uint64_t* size) {
    // The mark is set before the inputs are built, so bonds that form a loop, or two inputs fed by
    // one coder, end here as unsupported instead of recursing without end.
    if (index >= folder_.NumCoders || built_[index]) return kErrorUnsupported;
    built_[index] = true;
    const CSzCoderInfo& coder = folder_.Coders[index];
    const uint64_t unpackSize = unpackSizes_[index];
    *size = unpackSize;

    const bool isBcj2 = coder.MethodID == kBcj2;
    // Also keeps the loop below within the four slots of the input arrays.
    if (coder.NumStreams != (isBcj2 ? 4 : 1)) return kErrorUnsupported;
    Stage* inputs[4];
    uint64_t inputSizes[4];
    for (uint32_t j = 0; j < coder.NumStreams; ++j) {
      const int status = BuildInput(firstStream_[index] + j, &inputs[j], &inputSizes[j]);
      if (status != kOk) return status;
    }

    const uint8_t* props = props_ + coder.PropsOffset;
    std::unique_ptr<Stage> made;
    int status = kOk;
    switch (coder.MethodID) {
      case kCopy:
        // Nothing to decode: the input is the output.
        if (inputSizes[0] != unpackSize) return kErrorData;
        *stage = inputs[0];
        return kOk;
      case kLzma:
        status = MakeLzmaStage(*inputs[0], props, coder.PropsSize, unpackSize, &made);
        break;
      case kLzma2:
        status = MakeLzma2Stage(*inputs[0], props, coder.PropsSize, unpackSize, &made);
        break;
      case kBcj2:
        made = MakeBcj2Stage(inputs, unpackSize);
        break;
      default:
        status = MakeFilterStage(*inputs[0], coder.MethodID, props, coder.PropsSize, unpackSize, &made);
        break;
    }
    if (status != kOk) return status;
    *stage = Keep(std::move(made));
    return kOk;
  }

  Stage* Keep(std::unique_ptr<Stage> stage) {
    // Stages refer to their inputs by address. The vector may move its pointers as it grows, but
    // the stages themselves stay where they are.
    stages_->push_back(std::move(stage));
    return stages_->back().get();
  }

  const CSzFolder& folder_;
  ByteSource& source_;
  std::vector<std::unique_ptr<Stage>>* stages_;
  const Byte* props_;
  const UInt64* unpackSizes_;
  const UInt64* packPositions_;
  uint64_t dataPos_;
  uint32_t firstStream_[SZ_NUM_CODERS_IN_FOLDER_MAX] = {};
  bool built_[SZ_NUM_CODERS_IN_FOLDER_MAX] = {};
};

}  // namespace

int FolderReader::Open(const CSzArEx& db, uint32_t folderIndex, ByteSource& source) {
  stages_.clear();
  root_ = nullptr;
  folderIndex_ = folderIndex;
  position_ = 0;
  crc_ = CRC_INIT_VAL;
  error_ = Build(db, folderIndex, source);
  // Build can fail after the root was set, when a coder is left unused; clearing it makes IsOpen
  // false for the half-built folder.
  if (error_ != kOk) root_ = nullptr;
  return error_;
}

int FolderReader::Build(const CSzArEx& db, uint32_t folderIndex, ByteSource& source) {
  const CSzAr& ar = db.db;
  // The parser moves this range past what it reads, so a size other than 0 afterwards means the
  // folder's description has bytes left over.
  CSzData coders;
  coders.Data = ar.CodersData + ar.FoCodersOffsets[folderIndex];
  coders.Size = ar.FoCodersOffsets[folderIndex + 1] - ar.FoCodersOffsets[folderIndex];
  CSzFolder folder;
  const SRes parsed = SzGetNextFolderItem(&folder, &coders);
  if (parsed != SZ_OK) return parsed;
  // The same consistency checks the SDK makes before decoding a folder.
  if (coders.Size != 0 || folder.UnpackStream != ar.FoToMainUnpackSizeIndex[folderIndex]) return kErrorFail;

  size_ = SzAr_GetFolderUnpackSize(&ar, folderIndex);
  hasCrc_ = SzBitWithVals_Check(&ar.FolderCRCs, folderIndex);
  expectedCrc_ = hasCrc_ ? ar.FolderCRCs.Vals[folderIndex] : 0;
  GraphBuilder builder(db, folderIndex, folder, source, &stages_);
  return builder.Build(&root_);
}

int FolderReader::Look(const uint8_t** data, size_t* size) {
  *size = 0;
  if (error_ != kOk) return error_;
  // The view is then cut to the folder's size: at position 90 of 100, a stage showing 20 bytes
  // yields 10. The surplus stays in the stage, where Finish finds it.
  error_ = root_->Look(data, size);
  if (error_ != kOk) return error_;
  *size = static_cast<size_t>(std::min<uint64_t>(*size, size_ - position_));
  view_ = *data;
  return kOk;
}

void FolderReader::Skip(size_t count) {
  // The CRC has to be taken before the stage skips, because the view is only promised to last
  // until then.
  crc_ = CrcUpdate(crc_, view_, count);
  view_ += count;
  root_->Skip(count);
  position_ += count;
}

int FolderReader::SkipTo(uint64_t position) {
  const int status = DropUntil(*this, position);
  if (status != kOk) error_ = status;  // an error stays
  return status;
}

int FolderReader::Finish() {
  if (error_ != kOk) return error_;
  bool ended;
  // Asks the stage itself, since Look above would show no bytes at the folder's size even if the
  // decoder had more. Calling this before all bytes are consumed gives kErrorData, which then
  // stays.
  error_ = root_->AtEnd(&ended);
  if (error_ != kOk) return error_;
  if (!ended) return error_ = kErrorData;
  if (hasCrc_ && CRC_GET_DIGEST(crc_) != expectedCrc_) return error_ = kErrorCrc;
  return kOk;
}

}  // namespace klp::extract
