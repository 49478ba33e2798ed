/*
 * Serves reads from a file or from a range of it, with offsets counted from the start of that
 * range. The constructor opens the file and cuts the range to the file's length; ReadAt cuts each
 * request to the range and reads until it is filled or the file ends, so a short count is not an
 * error.
 */
#include "FileByteSource.h"

#include <algorithm>
#include <cstdint>

#include "ExtractStatus.h"

namespace klp {

FileByteSource::FileByteSource(const std::wstring& path) : FileByteSource(path, 0, UINT64_MAX) {}

FileByteSource::FileByteSource(const std::wstring& path, uint64_t offset, uint64_t size)
    : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)),
      start_(offset) {
  LARGE_INTEGER fileSize;
  if (!file_ || !GetFileSizeEx(file_.get(), &fileSize)) return;
  const uint64_t total = static_cast<uint64_t>(fileSize.QuadPart);
  // In a file of 1000 bytes, offset 900 and size 500 leave 100. An offset at or past the end
  // leaves the size 0.
  if (offset < total) size_ = std::min(size, total - offset);
}

int FileByteSource::ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) {
  *read = 0;
  if (offset >= size_) return extract::kOk;
  size = static_cast<size_t>(std::min<uint64_t>(size, size_ - offset));
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (*read < size) {
    // Each read names its own offset, so the decoders and the payload's
    // digest read the one handle side by side.
    const uint64_t at = start_ + offset + *read;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    // ReadFile takes a 32-bit count, so a larger request needs several rounds.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - *read, MAXDWORD));
    DWORD got = 0;
    if (!ReadFile(file_.get(), out + *read, want, &got, &position)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return extract::kErrorRead;
    }
    if (got == 0) break;  // end of file
    *read += got;
  }
  return extract::kOk;
}

}  // namespace klp
