#include "FolderLane.h"

#include <new>
#include <system_error>
#include <utility>

#include "ExtractStatus.h"
#include "FolderPipe.h"

namespace klp::extract {
namespace {

// The lane's one folder, read through one pipe; a new pipe only when an
// entry lies before where the last one stopped.
class LanePipes final : public FolderPipes {
 public:
  LanePipes(const CSzArEx& db, ByteSource& source) : db_(db), source_(source) {}
  FolderPipe& Open(uint32_t folderIndex, uint64_t position) override {
    if (!pipe_ || pipe_->Position() > position) pipe_ = std::make_unique<FolderPipe>(db_, folderIndex, source_);
    return *pipe_;
  }
  FolderPipe* Current() const { return pipe_.get(); }

 private:
  const CSzArEx& db_;
  ByteSource& source_;
  std::unique_ptr<FolderPipe> pipe_;
};

}  // namespace

FolderLane::FolderLane(const CSzArEx& db, uint32_t folderIndex, ByteSource& source, FileSystem& fileSystem,
                       bool overwriteReadOnly, bool askErrors, const std::vector<LaneEntry>& entries)
    : db_(db),
      folderIndex_(folderIndex),
      source_(source),
      fs_(fileSystem),
      overwriteReadOnly_(overwriteReadOnly),
      askErrors_(askErrors),
      entries_(entries) {
  try {
    worker_ = std::thread(&FolderLane::Work, this);
  } catch (const std::system_error&) {
    // No thread to be had: as short of memory, for the caller to try again.
    opened_ = true;
    shortOfMemory_ = true;
  }
}

FolderLane::~FolderLane() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void FolderLane::Work() {
  try {
    LanePipes pipes(db_, source_);
    bool noMemory = false;
    if (!entries_.empty()) {
      const LaneEntry& first = entries_.front();
      const uint64_t start = db_.UnpackPositions[first.index] - db_.UnpackPositions[db_.FolderToFile[folderIndex_]];
      noMemory = pipes.Open(folderIndex_, start).OpenStatus() == kErrorMem;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      opened_ = true;
      shortOfMemory_ = noMemory;
    }
    changed_.notify_all();
    if (noMemory) return;
    EntryWriter writer(db_, fs_, overwriteReadOnly_, &stopping_);
    AskOnError ask;
    if (askErrors_) ask = [this](const std::u16string& path, uint32_t error) { return AskCaller(path, error); };
    for (const LaneEntry& entry : entries_) {
      if (stopping_) return;
      for (size_t end : entry.folderEnds) fs_.CreateFolder(entry.path.substr(0, end));
      Outcome outcome{kOk, 0, nullptr};
      outcome.status = writer.Write(entry.index, entry.path, pipes, ask, &outcome.skipped);
      Post(outcome);
      if (outcome.status != kOk) return;
    }
  } catch (...) {
    Post(Outcome{kErrorFail, 0, std::current_exception()});
  }
}

void FolderLane::Post(Outcome outcome) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_ = true;
    outcomes_.push_back(std::move(outcome));
  }
  changed_.notify_all();
}

int FolderLane::AskCaller(const std::u16string& path, uint32_t error) {
  std::unique_lock<std::mutex> lock(mutex_);
  asking_ = true;
  answered_ = false;
  askPath_ = path;
  askError_ = error;
  changed_.notify_all();
  changed_.wait(lock, [&] { return answered_ || stopping_; });
  asking_ = false;
  return answered_ ? answer_ : 2;  // a lane told to stop stops
}

bool FolderLane::StartedShortOfMemory() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return opened_; });
  return shortOfMemory_;
}

int FolderLane::Next(const AskOnError& ask, uint32_t* skipped) {
  *skipped = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !outcomes_.empty() || (asking_ && !answered_) || shortOfMemory_; });
    if (!outcomes_.empty()) break;
    // Still no memory for the decoders once the lanes before it are gone.
    if (shortOfMemory_) return kErrorMem;
    // The lane waits for this entry's answer; the callback runs here,
    // without the lock, as it would on a one-thread extraction.
    const std::u16string path = askPath_;
    const uint32_t error = askError_;
    lock.unlock();
    const int choice = ask ? ask(path, error) : 2;
    lock.lock();
    answer_ = choice;
    answered_ = true;
    changed_.notify_all();
  }
  Outcome outcome = std::move(outcomes_.front());
  outcomes_.pop_front();
  if (outcome.thrown) std::rethrow_exception(outcome.thrown);
  *skipped = outcome.skipped;
  return outcome.status;
}

}  // namespace klp::extract
