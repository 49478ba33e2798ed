// An archive on disk, or a range of a file, as the extraction core's byte
// source. The file is opened for reading with others allowed to read too, so
// an archive that another program is reading can still be unpacked; nobody
// may write, rename or delete it while it is open, so what was read once
// reads the same again. ReadAt may be called from several threads at once.
#pragma once

#include <string>

#include "ByteSource.h"
#include "WinHandles.h"

namespace klp {

class FileByteSource final : public extract::ByteSource {
 public:
  // GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING; check IsOpen().
  explicit FileByteSource(const std::wstring& path);
  // Only the `size` bytes from `offset` (fewer if the file ends before).
  FileByteSource(const std::wstring& path, uint64_t offset, uint64_t size);

  bool IsOpen() const { return static_cast<bool>(file_); }
  uint64_t Size() const override { return size_; }
  int ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) override;

 private:
  UniqueFileHandle file_;
  uint64_t start_ = 0;
  uint64_t size_ = 0;
};

}  // namespace klp
