#include "DecodeAhead.h"

#include <algorithm>
#include <thread>

#include "ArchiveDb.h"
#include "ExtractStatus.h"

namespace klp::extract {

unsigned DecodeAhead::DefaultDepth() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxDepth);
}

DecodeAhead::DecodeAhead(const CSzArEx& db, ByteSource& source, unsigned depth)
    : db_(db), source_(source), depth_(depth != 0 ? depth : DefaultDepth()), order_(FoldersInEntryOrder(db)) {
  pipes_.resize(order_.folders.size());
}

void DecodeAhead::Start(size_t rank) { pipes_[rank] = std::make_unique<FolderPipe>(db_, order_.folders[rank], source_); }

FolderPipe& DecodeAhead::Open(uint32_t folderIndex, uint64_t position) {
  const size_t rank = order_.rankOf[folderIndex];
  // Folders before this one are done with (or skipped); their workers stop
  // first, so no more than `depth_` ever decode.
  for (size_t r = 0; r < pipes_.size(); ++r) {
    if (r < rank || r >= rank + depth_) pipes_[r].reset();
  }
  // A folder started ahead may have found no memory while the one before
  // it still held its own; now that one is gone it gets another try.
  if (pipes_[rank] && (pipes_[rank]->Position() > position || pipes_[rank]->OpenStatus() == kErrorMem)) {
    pipes_[rank].reset();
  }
  if (!pipes_[rank]) Start(rank);
  for (size_t r = rank + 1; r < std::min(order_.folders.size(), rank + depth_); ++r) {
    if (!pipes_[r]) Start(r);
  }
  return *pipes_[rank];
}

}  // namespace klp::extract
