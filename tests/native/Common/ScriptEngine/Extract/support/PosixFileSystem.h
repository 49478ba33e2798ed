// The extractor's file side on POSIX, for tests: paths arrive Windows-style
// ("\\" separators, UTF-16) and are mapped to the native tree. Read-only is
// enforced the Windows way, even for root: a file without its owner write bit
// cannot be opened for writing.
#pragma once

#include <string>

#include "ByteSource.h"
#include "FileSystem.h"

namespace klp::extract::test {

std::string NativePath(const std::u16string& path);

class PosixFileSystem : public FileSystem {
 public:
  void CreateFolder(const std::u16string& path) override;
  bool GetAttributes(const std::u16string& path, uint32_t* attributes) override;
  void SetAttributes(const std::u16string& path, uint32_t attributes) override;
  std::unique_ptr<OutputFile> CreateOutputFile(const std::u16string& path, uint32_t* error) override;
};

// Reads an archive file with pread, so its bytes go through the decoder's
// buffers rather than being in memory as a whole.
class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(const std::string& path);
  ~FileByteSource() override;
  uint64_t Size() const override { return size_; }
  int ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) override;

 private:
  int fd_;
  uint64_t size_ = 0;
};

}  // namespace klp::extract::test
