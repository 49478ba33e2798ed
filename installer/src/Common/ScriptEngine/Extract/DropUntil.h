// Reading forward to a position in a folder's output, for either way of
// reading a folder (FolderReader, FolderPipe).
#pragma once

#include <algorithm>
#include <cstdint>

#include "ExtractStatus.h"

namespace klp::extract {

// Decodes and drops bytes up to `position` (not before the current one);
// kErrorFail when the output ends first.
template <class Reader>
int DropUntil(Reader& reader, uint64_t position) {
  while (reader.Position() < position) {
    const uint8_t* data;
    size_t size;
    const int status = reader.Look(&data, &size);
    if (status != kOk) return status;
    if (size == 0) return kErrorFail;  // the files run past the folder
    reader.Skip(static_cast<size_t>(std::min<uint64_t>(size, position - reader.Position())));
  }
  return kOk;
}

}  // namespace klp::extract
