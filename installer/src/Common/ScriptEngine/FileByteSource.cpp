#include "FileByteSource.h"

#include <algorithm>

#include "ExtractStatus.h"

namespace klp {

FileByteSource::FileByteSource(const std::wstring& path)
    : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr)) {
  LARGE_INTEGER size;
  if (file_ && GetFileSizeEx(file_.get(), &size)) size_ = static_cast<uint64_t>(size.QuadPart);
}

int FileByteSource::ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) {
  *read = 0;
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file_.get(), position, nullptr, FILE_BEGIN)) return extract::kErrorRead;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (*read < size) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - *read, MAXDWORD));
    DWORD got = 0;
    if (!ReadFile(file_.get(), out + *read, want, &got, nullptr)) return extract::kErrorRead;
    if (got == 0) break;  // end of file
    *read += got;
  }
  return extract::kOk;
}

}  // namespace klp
