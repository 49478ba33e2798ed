/*
 * Carries out the extraction core's file operations with Win32 calls. CreateOutputFile opens the
 * file and hands its handle to a WinOutputFile, which owns it from then on and takes the writes,
 * the time stamp and the close. The folder and attribute calls work on paths and keep no state.
 */
#include "WinFileSystem.h"

#include <windows.h>

#include <algorithm>

#include "WinHandles.h"

namespace klp {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows paths are UTF-16");

// No copy is made: the pointer is valid only while the path lives unchanged.
const wchar_t* Wide(const std::u16string& path) { return reinterpret_cast<const wchar_t*>(path.c_str()); }

class WinOutputFile final : public extract::OutputFile {
 public:
  explicit WinOutputFile(UniqueFileHandle file) : file_(std::move(file)) {}

  bool Write(const uint8_t* data, size_t size, size_t* written) override {
    // The core writes at most 4 MiB at a time; the clamp only keeps a
    // larger piece from being cut to its low 32 bits.
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
    DWORD done = 0;
    // The count goes back to the caller on failure too, and after a clamped piece it is below size
    // although the result is true.
    const bool ok = WriteFile(file_.get(), data, piece, &done, nullptr) != FALSE;
    *written = done;
    return ok;
  }

  void SetLastWriteTime(uint64_t fileTime) override {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(fileTime);
    time.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
    // The null arguments leave the creation and access times alone. The call needs the open
    // handle, so it has to come before Close.
    SetFileTime(file_.get(), nullptr, nullptr, &time);
  }

  bool Close() override { return file_.close(); }

 private:
  UniqueFileHandle file_;
};

}  // namespace

// Makes one level only and reports nothing: an existing folder and a failed creation look the same
// to the caller.
void WinFileSystem::CreateFolder(const std::u16string& path) { CreateDirectoryW(Wide(path), nullptr); }

bool WinFileSystem::GetAttributes(const std::u16string& path, uint32_t* attributes) {
  const DWORD found = GetFileAttributesW(Wide(path));
  if (found == INVALID_FILE_ATTRIBUTES) return false;
  *attributes = found;
  return true;
}

void WinFileSystem::SetAttributes(const std::u16string& path, uint32_t attributes) {
  const uint32_t windows = extract::WindowsAttributes(attributes);
  SetFileAttributesW(Wide(path), windows != 0 ? windows : FILE_ATTRIBUTE_NORMAL);
}

std::unique_ptr<extract::OutputFile> WinFileSystem::CreateOutputFile(const std::u16string& path, uint32_t* error) {
  UniqueFileHandle file(
      CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    *error = GetLastError();
    return nullptr;
  }
  *error = 0;
  return std::make_unique<WinOutputFile>(std::move(file));
}

}  // namespace klp
