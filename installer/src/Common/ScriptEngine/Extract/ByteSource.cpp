/*
 * Serves reads from memory by a clamped copy that always returns kOk.
 */
#include "ByteSource.h"

#include <cstring>

#include "ExtractStatus.h"

namespace klp::extract {

int MemoryByteSource::ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) {
  *read = 0;
  if (offset >= size_) return kOk;
  // Cannot underflow after the check above: 10 bytes at offset 8 leave 2.
  const size_t available = size_ - static_cast<size_t>(offset);
  const size_t count = size < available ? size : available;
  std::memcpy(buffer, data_ + offset, count);
  *read = count;
  return kOk;
}

}  // namespace klp::extract
