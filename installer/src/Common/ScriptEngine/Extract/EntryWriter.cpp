#include "EntryWriter.h"

#include <algorithm>
#include <memory>

#include "7zCrc.h"
#include "ArchiveDb.h"
#include "ExtractStatus.h"

namespace klp::extract {
namespace {

constexpr size_t kMaxWriteSize = size_t{4} << 20;

}  // namespace

int EntryWriter::Write(uint32_t index, const std::u16string& path, FolderPipes& pipes, const AskOnError& ask,
                       uint32_t* skipped) {
  *skipped = 0;
  uint32_t attributes = 0;
  if (overwriteReadOnly_ && fs_.GetAttributes(path, &attributes) && (attributes & kAttributeReadOnly) != 0) {
    fs_.SetAttributes(path, attributes & ~kAttributeReadOnly);
  }

  uint32_t error = 0;
  std::unique_ptr<OutputFile> file = fs_.CreateOutputFile(path, &error);
  // A file held for a moment (a virus scanner, an indexer) frees up: the
  // callback is asked after every failed try, and may have the file tried
  // again, up to kMaxCreateRetries times.
  for (int retries = 0; !file; ++retries) {
    if (error == 0 || !ask || retries == kMaxCreateRetries) return kErrorFail;
    const int choice = ask(path, error);
    if (choice == 1) {
      *skipped = error;
      return kOk;
    }
    if (choice != 0) return kErrorFail;
    file = fs_.CreateOutputFile(path, &error);
  }

  const int status = WriteContents(index, pipes, *file);
  if (status != kOk) return status;
  if (SzBitWithVals_Check(&db_.MTime, index)) {
    const CNtfsFileTime& time = db_.MTime.Vals[index];
    file->SetLastWriteTime(static_cast<uint64_t>(time.High) << 32 | time.Low);
  }
  const bool closed = file->Close();
  file.reset();
  if (!closed) return kErrorFail;
  if (SzBitWithVals_Check(&db_.Attribs, index)) fs_.SetAttributes(path, db_.Attribs.Vals[index]);
  return kOk;
}

int EntryWriter::WriteContents(uint32_t index, FolderPipes& pipes, OutputFile& file) {
  const uint32_t folderIndex = db_.FileToFolder[index];
  if (folderIndex == kNoFolder) return kOk;  // an empty file has no stream

  const uint64_t start = db_.UnpackPositions[index] - db_.UnpackPositions[db_.FolderToFile[folderIndex]];
  const uint64_t size = SzArEx_GetFileSize(&db_, index);
  FolderPipe& folder = pipes.Open(folderIndex, start);
  int status = folder.OpenStatus();
  // Bytes of a skipped entry before this one are decoded and dropped.
  if (status == kOk) status = folder.SkipTo(start);
  if (status != kOk) return status;
  if (size > folder.Size() - start) return kErrorFail;

  uint32_t crc = CRC_INIT_VAL;
  for (uint64_t left = size; left != 0;) {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) return kErrorFail;
    const uint8_t* data;
    size_t available;
    status = folder.Look(&data, &available);
    if (status != kOk) return status;
    if (available == 0) return kErrorData;
    const size_t piece = static_cast<size_t>(std::min<uint64_t>({available, left, kMaxWriteSize}));
    crc = CrcUpdate(crc, data, piece);
    for (size_t done = 0; done < piece;) {
      size_t written = 0;
      if (!file.Write(data + done, piece - done, &written) || written == 0) return kErrorFail;
      done += std::min(written, piece - done);
    }
    folder.Skip(piece);
    left -= piece;
  }

  if (folder.Position() == folder.Size()) {
    status = folder.Finish();
    if (status != kOk) return status;
  }
  if (SzBitWithVals_Check(&db_.CRCs, index) && CRC_GET_DIGEST(crc) != db_.CRCs.Vals[index]) {
    // A whole-folder decoder notices damage in the folder before it looks
    // at any file's checksum; report what it would, so the status does not
    // depend on how the folder was decoded.
    status = folder.SkipTo(folder.Size());
    if (status == kOk) status = folder.Finish();
    return status != kOk ? status : kErrorCrc;
  }
  return kOk;
}

}  // namespace klp::extract
