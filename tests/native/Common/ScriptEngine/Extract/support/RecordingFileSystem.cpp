/*
 * Keeps files, folders and attributes in maps keyed by UTF-8 path and adds a log line for each
 * change asked for. Files it creates hold a reference back to it and write into its maps, so it
 * must outlive them. One mutex guards the log and the maps, taken once per call. Injected failures
 * are looked up after logging, so failed calls appear in the log too.
 */
#include "RecordingFileSystem.h"

#include <algorithm>

namespace klp::extract::test {
namespace {

class RecordingFile : public OutputFile {
 public:
  RecordingFile(RecordingFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

  bool Write(const uint8_t* data, size_t size, size_t* written) override {
    std::lock_guard<std::mutex> lock(fs_.mutex);
    // Logs the size asked for, not the size accepted: with maxWrite 10, a write of 25 logs 25 and
    // stores 10.
    fs_.log.push_back("write " + path_ + " " + std::to_string(size));
    *written = 0;
    if (fs_.failWrite.count(path_)) return false;
    *written = std::min(size, fs_.maxWrite);
    Bytes& content = fs_.files[path_];
    content.insert(content.end(), data, data + *written);
    return true;
  }

  void SetLastWriteTime(uint64_t fileTime) override {
    std::lock_guard<std::mutex> lock(fs_.mutex);
    fs_.log.push_back("time " + path_ + " " + std::to_string(fileTime));
  }

  bool Close() override {
    std::lock_guard<std::mutex> lock(fs_.mutex);
    fs_.log.push_back("close " + path_);
    return !fs_.failClose.count(path_);
  }

 private:
  RecordingFileSystem& fs_;
  std::string path_;
};

}  // namespace

void RecordingFileSystem::CreateFolder(const std::u16string& path) {
  std::lock_guard<std::mutex> lock(mutex);
  log.push_back("mkdir " + ToUtf8(path));
  folders.insert(ToUtf8(path));
}

bool RecordingFileSystem::GetAttributes(const std::u16string& path, uint32_t* value) {
  std::lock_guard<std::mutex> lock(mutex);
  const auto it = attributes.find(ToUtf8(path));
  // Only paths seeded by the test or set earlier are known; creating a file adds nothing here.
  // Lookups are not logged.
  if (it == attributes.end()) return false;
  *value = it->second;
  return true;
}

void RecordingFileSystem::SetAttributes(const std::u16string& path, uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex);
  char hex[16];
  snprintf(hex, sizeof hex, "%x", value);
  log.push_back("attrib " + ToUtf8(path) + " " + hex);
  attributes[ToUtf8(path)] = value;
}

std::unique_ptr<OutputFile> RecordingFileSystem::CreateOutputFile(const std::u16string& path, uint32_t* error) {
  std::lock_guard<std::mutex> lock(mutex);
  const std::string name = ToUtf8(path);
  log.push_back("create " + name);
  // Indexing makes an empty queue for an unknown name, which means success. Two queued codes fail
  // the first two creates and let the third through.
  auto& queue = createErrors[name];
  if (!queue.empty()) {
    *error = queue.front();
    queue.pop_front();
    return nullptr;
  }
  // Like truncation on disk, creating a file again drops its old content.
  files[name].clear();
  return std::make_unique<RecordingFile>(*this, name);
}

void RecordingFileSystem::Note(std::string line) {
  std::lock_guard<std::mutex> lock(mutex);
  log.push_back(std::move(line));
}

}  // namespace klp::extract::test
