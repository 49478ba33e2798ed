// Writes small 7z archives byte by byte, for the cases the 7-Zip tool will
// not produce: names that leave the destination, a folder entry after the
// last file, a folder CRC, sizes that disagree. Content is stored (Copy) in
// one solid folder; the header is not compressed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace klp::extract::test {

struct WriterEntry {
  std::u16string name;
  bool isFolder = false;
  Bytes content;
  std::optional<uint64_t> mtime;  // FILETIME
  std::optional<uint32_t> attributes;
};

struct WriterOptions {
  bool folderCrc = false;       // store a CRC for the folder as well
  bool badFolderCrc = false;    // ... and make it wrong
  int64_t packSizeDelta = 0;    // declare the packed stream this much longer
  int64_t unpackSizeDelta = 0;  // declare the folder this much longer
  int badFileCrc = -1;          // store a wrong CRC for this stream
  // A filter coder after Copy (its method id, 0 for none), with its output
  // declared this much longer than its input. The content is stored as is,
  // so use bytes the filter leaves alone.
  uint32_t filterMethod = 0;
  int64_t filterSizeDelta = 0;
};

Bytes Write7z(const std::vector<WriterEntry>& entries, const WriterOptions& options = {});

}  // namespace klp::extract::test
