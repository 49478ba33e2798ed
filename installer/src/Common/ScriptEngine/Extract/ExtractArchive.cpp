#include "ExtractArchive.h"

#include <memory>
#include <new>
#include <vector>

#include "ArchiveDb.h"
#include "DecodeAhead.h"
#include "EntryPath.h"
#include "EntryWriter.h"
#include "FolderLane.h"

namespace klp::extract {
namespace {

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
    names_.resize(db.NumFiles);
    std::vector<bool> isFolder(db.NumFiles);
    for (uint32_t i = 0; i < db.NumFiles; ++i) {
      names_[i] = archive_.EntryName(i);
      if (!IsSafeEntryName(names_[i])) return kErrorArchive;
      isFolder[i] = SzArEx_IsDir(&db, i) != 0;
    }

    const unsigned depth = options_.decodeThreads != 0 ? options_.decodeThreads : DecodeAhead::DefaultDepth();
    // Folders can land at the same time only where no two entries meet on
    // disk; otherwise the archive order decides which one stays.
    if (depth >= 2 && db.db.NumFolders >= 2 && EntriesLandApart(names_, isFolder)) return RunLanes(depth);
    return RunInOrder(depth);
  }

 private:
  // One file at a time on this thread; folders still decode ahead.
  int RunInOrder(unsigned depth) {
    const CSzArEx& db = archive_.Get();
    DecodeAhead ahead(db, source_, depth);
    EntryWriter writer(db, fs_, options_.overwriteReadOnly);
    int result = kOk;
    std::vector<size_t> folderEnds;
    for (uint32_t i = 0; i < db.NumFiles; ++i) {
      const std::u16string path = JoinEntryPath(destination_, names_[i], &folderEnds);
      for (size_t end : folderEnds) fs_.CreateFolder(path.substr(0, end));
      if (SzArEx_IsDir(&db, i)) {
        fs_.CreateFolder(path);
        continue;
      }
      uint32_t skipped = 0;
      const int status = writer.Write(i, path, ahead, options_.onError, &skipped);
      if (status != kOk) return status;
      Finished(path, skipped, &result);
    }
    return result;
  }

  // Each folder's files written by its own lane, `depth` folders at once;
  // this thread takes the outcomes in archive order, makes the folder
  // entries and empty files, and runs the callbacks.
  int RunLanes(unsigned depth) {
    const CSzArEx& db = archive_.Get();
    const FolderOrder order = FoldersInEntryOrder(db);
    std::vector<std::vector<LaneEntry>> work(order.folders.size());
    for (uint32_t i = 0; i < db.NumFiles; ++i) {
      const uint32_t folder = db.FileToFolder[i];
      if (SzArEx_IsDir(&db, i) || folder == kNoFolder) continue;
      LaneEntry entry{i, {}, {}};
      entry.path = JoinEntryPath(destination_, names_[i], &entry.folderEnds);
      work[order.rankOf[folder]].push_back(std::move(entry));
    }
    std::vector<size_t> taken(work.size(), 0);  // per lane, the entries the loop below reached

    LockedByteSource shared(source_);
    // Empty files have no folder: their writer never asks for a pipe.
    DecodeAhead noPipes(db, shared, 1);
    EntryWriter writer(db, fs_, options_.overwriteReadOnly);
    std::vector<std::unique_ptr<FolderLane>> lanes(order.folders.size());
    auto start = [&](size_t rank) {
      lanes[rank] = std::make_unique<FolderLane>(db, order.folders[rank], shared, fs_, options_.overwriteReadOnly,
                                                 static_cast<bool>(options_.onError), work[rank]);
    };
    size_t current = kNoRank;
    int result = kOk;
    std::vector<size_t> folderEnds;
    for (uint32_t i = 0; i < db.NumFiles; ++i) {
      const uint32_t folder = db.FileToFolder[i];
      uint32_t skipped = 0;
      if (SzArEx_IsDir(&db, i) || folder == kNoFolder) {
        const std::u16string path = JoinEntryPath(destination_, names_[i], &folderEnds);
        for (size_t end : folderEnds) fs_.CreateFolder(path.substr(0, end));
        if (SzArEx_IsDir(&db, i)) {
          fs_.CreateFolder(path);
          continue;
        }
        const int status = writer.Write(i, path, noPipes, options_.onError, &skipped);
        if (status != kOk) return status;
        Finished(path, skipped, &result);
      } else {
        const size_t rank = order.rankOf[folder];
        if (rank != current) {
          current = rank;
          // Lanes before this one are done; no more than `depth` run.
          for (size_t r = 0; r < rank; ++r) lanes[r].reset();
          for (size_t r = rank; r < order.folders.size() && r < rank + depth; ++r) {
            if (!lanes[r]) start(r);
          }
          // A lane started ahead may have found no memory while the ones
          // before it held theirs; now they are gone it gets another try.
          if (lanes[rank]->StartedShortOfMemory()) start(rank);
        }
        const int status = lanes[rank]->Next(options_.onError, &skipped);
        if (status != kOk) return status;
        Finished(work[rank][taken[rank]++].path, skipped, &result);
      }
    }
    return result;
  }

  // What the extraction returns if no file entry follows: a skip's error,
  // or kOk once a file was written.
  void Finished(const std::u16string& path, uint32_t skipped, int* result) {
    if (skipped != 0) {
      *result = static_cast<int>(skipped);
      return;
    }
    if (options_.onFile) options_.onFile(path);
    *result = kOk;
  }

  ByteSource& source_;
  const std::u16string& destination_;
  FileSystem& fs_;
  const ExtractOptions& options_;
  ArchiveDb archive_;
  std::vector<std::u16string> names_;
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
