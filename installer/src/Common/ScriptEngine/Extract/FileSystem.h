// The file side of an extraction. The installer implements it with the Win32
// file API; tests implement it in memory or on the native file system. Paths
// are UTF-16 with "\\" separators, as the installer hands them to Windows.
// An archive with several solid blocks is written by a thread per block: the
// file system is then called from several threads at once (each output file
// from one thread only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace klp::extract {

// Windows attribute bit the extractor itself looks at.
constexpr uint32_t kAttributeReadOnly = 0x1;

// The Windows part of an archive's attribute value: a POSIX mode in the high
// bits and its 0x8000 marker go, as 7-Zip's own Windows extractor drops them.
constexpr uint32_t WindowsAttributes(uint32_t archiveAttributes) {
  return (archiveAttributes & 0xF0000000u) != 0 ? archiveAttributes & 0x7FFFu : archiveAttributes;
}

// A file open for writing. Destroying it without Close() still closes it
// (the error paths rely on that) but reports nothing.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  // Writes up to `size` bytes and stores the count in `*written`; false when
  // the write failed. A short count is not an error by itself.
  virtual bool Write(const uint8_t* data, size_t size, size_t* written) = 0;

  // Sets the last-write time only; `fileTime` is a Windows FILETIME value
  // (100 ns ticks since 1601-01-01 UTC). The extractor ignores failures.
  virtual void SetLastWriteTime(uint64_t fileTime) = 0;

  virtual bool Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates one folder; its parent exists or was just asked for. Failure
  // (typically: it exists already) is ignored by the extractor.
  virtual void CreateFolder(const std::u16string& path) = 0;

  // Attributes of an existing file or folder; false when it does not exist.
  virtual bool GetAttributes(const std::u16string& path, uint32_t* attributes) = 0;

  // Sets the attributes as stored in the archive: Windows bits in the low
  // 16 bits; archives made on Unix (the installer's payload is) add 0x8000
  // and a POSIX mode in the high 16 bits, which a Windows implementation
  // drops with WindowsAttributes(). 0 means none (FILE_ATTRIBUTE_NORMAL).
  // The extractor ignores failures.
  virtual void SetAttributes(const std::u16string& path, uint32_t attributes) = 0;

  // Creates the file, truncating an existing one. On failure returns null
  // and the system error code (GetLastError, errno) in `*error`.
  virtual std::unique_ptr<OutputFile> CreateOutputFile(const std::u16string& path,
                                                       uint32_t* error) = 0;
};

}  // namespace klp::extract
