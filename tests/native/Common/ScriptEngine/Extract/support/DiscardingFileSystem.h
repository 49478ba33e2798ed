// A file side that accepts every byte and keeps none, so that measuring an
// extraction measures the decoder alone. Blocks' workers may write at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "FileSystem.h"

namespace klp::extract::test {

class DiscardingFileSystem : public FileSystem {
 public:
  std::atomic<uint64_t> written{0};

  void CreateFolder(const std::u16string&) override {}
  bool GetAttributes(const std::u16string&, uint32_t*) override { return false; }
  void SetAttributes(const std::u16string&, uint32_t) override {}
  std::unique_ptr<OutputFile> CreateOutputFile(const std::u16string&, uint32_t*) override {
    return std::make_unique<File>(*this);
  }

 private:
  struct File : OutputFile {
    explicit File(DiscardingFileSystem& fs) : fs(fs) {}
    bool Write(const uint8_t*, size_t size, size_t* done) override {
      fs.written += size;
      *done = size;
      return true;
    }
    void SetLastWriteTime(uint64_t) override {}
    bool Close() override { return true; }
    DiscardingFileSystem& fs;
  };
};

}  // namespace klp::extract::test
