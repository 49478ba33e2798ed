/*
 * Reads a whole file into memory in a single call, after checking its size against the limit.
 */
#include "SmallFile.h"

#include <windows.h>

#include "WinHandles.h"

namespace klp {

bool ReadSmallFile(const std::wstring& path, uint64_t maxBytes, std::string& bytes) {
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  // ReadFile takes its count as a DWORD, so MAXDWORD caps the size even when `maxBytes` is larger.
  if (!GetFileSizeEx(file.get(), &size) || static_cast<uint64_t>(size.QuadPart) > maxBytes ||
      size.QuadPart > MAXDWORD) {
    return false;
  }
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  return bytes.empty() ||
         (ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size());
}

}  // namespace klp
