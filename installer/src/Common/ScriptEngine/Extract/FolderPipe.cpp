/*
 * Decodes a folder on a worker thread and passes the bytes to one reading thread in chunks. Work
 * collects output from the FolderReader and Hand queues it, waiting while the queue is full; End
 * posts the final statuses. On the other side Look takes chunks off the queue, Skip moves through
 * the one in hand and Finish reports how the decoding ended. The mutex covers the queue, the spare
 * buffers, the end statuses and the stop flag; position and error belong to the reading thread.
 */
#include "FolderPipe.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "DropUntil.h"
#include "ExtractStatus.h"

namespace klp::extract {

FolderPipe::FolderPipe(const CSzArEx& db, uint32_t folderIndex, ByteSource& source)
    : folderIndex_(folderIndex), size_(SzAr_GetFolderUnpackSize(&db.db, folderIndex)) {
  try {
    openStatus_ = reader_.Open(db, folderIndex, source);
  } catch (const std::bad_alloc&) {
    openStatus_ = kErrorMem;
  }
  if (openStatus_ == kOk) {
    try {
      worker_ = std::thread(&FolderPipe::Work, this);
    } catch (const std::system_error&) {
      openStatus_ = kErrorMem;  // no thread to be had: as short of memory
    }
  }
  // After a failed open no worker runs, so Look has to return this status at once instead of
  // waiting for a chunk that never comes.
  error_ = openStatus_;
}

FolderPipe::~FolderPipe() {
  {
    // Set under the mutex, so a worker between its test and its wait in Hand cannot miss the
    // wake-up. One that is busy decoding stops at its next Hand.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void FolderPipe::Work() {
  try {
    std::vector<uint8_t> chunk;
    for (;;) {
      const uint8_t* data;
      size_t size;
      const int status = reader_.Look(&data, &size);
      if (status != kOk || size == 0) {
        // Whatever was decoded before the end or the error goes first.
        if (!chunk.empty() && !Hand(&chunk)) return;
        End(status, status == kOk ? reader_.Finish() : status);
        return;
      }
      if (chunk.capacity() < kChunkSize) chunk.reserve(kChunkSize);
      // With 3 MiB collected and 2 MiB shown, 1 MiB completes the chunk and the other 1 MiB stays
      // in the reader for the next round.
      const size_t piece = std::min(size, kChunkSize - chunk.size());
      chunk.insert(chunk.end(), data, data + piece);
      reader_.Skip(piece);
      if (chunk.size() == kChunkSize && !Hand(&chunk)) return;
    }
  } catch (const std::bad_alloc&) {
    End(kErrorMem, kErrorMem);
  }
}

bool FolderPipe::Hand(std::vector<uint8_t>* chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || queued_.size() < kQueuedChunks; });
  if (stopping_) return false;
  queued_.push_back(std::move(*chunk));
  *chunk = std::vector<uint8_t>();
  // A buffer the reader is done with, so the same few buffers go round.
  if (!spare_.empty()) {
    *chunk = std::move(spare_.back());
    spare_.pop_back();
    chunk->clear();
  }
  lock.unlock();
  changed_.notify_all();
  return true;
}

void FolderPipe::End(int lookStatus, int finishStatus) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    lookStatus_ = lookStatus;
    finishStatus_ = finishStatus;
  }
  changed_.notify_all();
}

int FolderPipe::Look(const uint8_t** data, size_t* size) {
  *size = 0;
  if (error_ != kOk) return error_;
  if (offset_ == current_.size()) {
    std::vector<uint8_t> next;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return ended_ || !queued_.empty(); });
      // Chunks still queued when the worker ends are served first; its status counts once the
      // queue is empty.
      if (queued_.empty()) return error_ = lookStatus_;  // kOk: the end, shown as no bytes
      next = std::move(queued_.front());
      queued_.pop_front();
      if (current_.capacity() != 0) spare_.push_back(std::move(current_));
    }
    changed_.notify_all();
    current_ = std::move(next);
    offset_ = 0;
  }
  *data = current_.data() + offset_;
  *size = current_.size() - offset_;
  return kOk;
}

void FolderPipe::Skip(size_t count) {
  offset_ += count;
  position_ += count;
}

int FolderPipe::SkipTo(uint64_t position) {
  const int status = DropUntil(*this, position);
  if (status != kOk) error_ = status;  // an error stays
  return status;
}

int FolderPipe::Finish() {
  const uint8_t* data;
  size_t size;
  const int status = Look(&data, &size);
  if (status != kOk) return status;
  if (size != 0) return error_ = kErrorData;  // the decoder has more than the folder holds
  std::lock_guard<std::mutex> lock(mutex_);
  return error_ = finishStatus_;
}

}  // namespace klp::extract
