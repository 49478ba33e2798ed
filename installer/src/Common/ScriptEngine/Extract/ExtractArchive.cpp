#include "ExtractArchive.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "7zCrc.h"
#include "ArchiveDb.h"
#include "EntryPath.h"
#include "DecodeAhead.h"

namespace klp::extract {
namespace {

constexpr size_t kMaxWriteSize = size_t{4} << 20;
constexpr uint32_t kNoFolder = static_cast<uint32_t>(-1);

class Extractor {
 public:
  Extractor(ByteSource& source, const std::u16string& destination, FileSystem& fileSystem,
            const ExtractOptions& options)
      : source_(source), destination_(destination), fs_(fileSystem), options_(options) {}

  int Run() {
    int status = archive_.Open(source_);
    if (status != kOk) return status;
    const CSzArEx& db = archive_.Get();

    // Every name is checked before anything is created, so a hostile archive
    // leaves no trace at all.
    std::vector<std::u16string> names(db.NumFiles);
    for (uint32_t i = 0; i < db.NumFiles; ++i) {
      names[i] = archive_.EntryName(i);
      if (!IsSafeEntryName(names[i])) return kErrorArchive;
    }

    ahead_ = std::make_unique<DecodeAhead>(db, source_, options_.decodeThreads);
    int result = kOk;
    std::vector<size_t> folderEnds;
    for (uint32_t i = 0; i < db.NumFiles; ++i) {
      const std::u16string path = JoinEntryPath(destination_, names[i], &folderEnds);
      for (size_t end : folderEnds) fs_.CreateFolder(path.substr(0, end));
      if (SzArEx_IsDir(&db, i)) {
        fs_.CreateFolder(path);
        continue;
      }
      status = ExtractFile(i, path, &result);
      if (status != kOk) return status;
    }
    return result;
  }

 private:
  // Returns the status that stops the extraction, or kOk to go on with
  // `*result` set to what the extraction returns if nothing follows.
  int ExtractFile(uint32_t index, const std::u16string& path, int* result) {
    const CSzArEx& db = archive_.Get();
    uint32_t attributes = 0;
    if (options_.overwriteReadOnly && fs_.GetAttributes(path, &attributes) &&
        (attributes & kAttributeReadOnly) != 0) {
      fs_.SetAttributes(path, attributes & ~kAttributeReadOnly);
    }

    uint32_t error = 0;
    std::unique_ptr<OutputFile> file = fs_.CreateOutputFile(path, &error);
    // A file held for a moment (a virus scanner, an indexer) frees up: the
    // callback is asked after every failed try, and may have the file tried
    // again, up to kMaxCreateRetries times.
    for (int retries = 0; !file; ++retries) {
      if (error == 0 || !options_.onError || retries == kMaxCreateRetries) return kErrorFail;
      const int choice = options_.onError(path, error);
      if (choice == 1) {
        *result = static_cast<int>(error);
        return kOk;
      }
      if (choice != 0) return kErrorFail;
      file = fs_.CreateOutputFile(path, &error);
    }

    const int status = WriteContents(index, *file);
    if (status != kOk) return status;
    if (SzBitWithVals_Check(&db.MTime, index)) {
      const CNtfsFileTime& time = db.MTime.Vals[index];
      file->SetLastWriteTime(static_cast<uint64_t>(time.High) << 32 | time.Low);
    }
    const bool closed = file->Close();
    file.reset();
    if (!closed) return kErrorFail;
    if (SzBitWithVals_Check(&db.Attribs, index)) fs_.SetAttributes(path, db.Attribs.Vals[index]);
    if (options_.onFile) options_.onFile(path);
    *result = kOk;
    return kOk;
  }

  int WriteContents(uint32_t index, OutputFile& file) {
    const CSzArEx& db = archive_.Get();
    const uint32_t folderIndex = db.FileToFolder[index];
    if (folderIndex == kNoFolder) return kOk;  // an empty file has no stream

    const uint64_t start = db.UnpackPositions[index] - db.UnpackPositions[db.FolderToFile[folderIndex]];
    const uint64_t size = SzArEx_GetFileSize(&db, index);
    if (folder_ == nullptr || folder_->FolderIndex() != folderIndex || folder_->Position() > start) {
      folder_ = &ahead_->Open(folderIndex, start);
    }
    FolderPipe& folder = *folder_;
    int status = folder.OpenStatus();
    // Bytes of a skipped entry before this one are decoded and dropped.
    if (status == kOk) status = folder.SkipTo(start);
    if (status != kOk) return status;
    if (size > folder.Size() - start) return kErrorFail;

    uint32_t crc = CRC_INIT_VAL;
    for (uint64_t left = size; left != 0;) {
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
    if (SzBitWithVals_Check(&db.CRCs, index) && CRC_GET_DIGEST(crc) != db.CRCs.Vals[index]) {
      // A whole-folder decoder notices damage in the folder before it looks
      // at any file's checksum; report what it would, so the status does not
      // depend on how the folder was decoded.
      status = folder.SkipTo(folder.Size());
      if (status == kOk) status = folder.Finish();
      return status != kOk ? status : kErrorCrc;
    }
    return kOk;
  }

  ByteSource& source_;
  const std::u16string& destination_;
  FileSystem& fs_;
  const ExtractOptions& options_;
  ArchiveDb archive_;
  // Declared after the archive: the workers read its database until they end.
  std::unique_ptr<DecodeAhead> ahead_;
  FolderPipe* folder_ = nullptr;
};

}  // namespace

int ExtractArchive(ByteSource& source, const std::u16string& destination, FileSystem& fileSystem,
                   const ExtractOptions& options) {
  try {
    Extractor extractor(source, destination, fileSystem, options);
    return extractor.Run();
  } catch (const std::bad_alloc&) {
    return kErrorMem;
  }
}

}  // namespace klp::extract
