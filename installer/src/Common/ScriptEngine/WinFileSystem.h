// The extraction core's file side on the Win32 file API: what the core
// decides (which folder, which file, which bytes, which time and attributes)
// lands on disk here, with the share and creation modes the installer has
// always used, so a file being written can be read but not replaced.
#pragma once

#include "FileSystem.h"

namespace klp {

class WinFileSystem final : public extract::FileSystem {
 public:
  void CreateFolder(const std::u16string& path) override;
  bool GetAttributes(const std::u16string& path, uint32_t* attributes) override;
  // Windows bits only (a POSIX mode from a Unix-made archive goes); none
  // becomes FILE_ATTRIBUTE_NORMAL, which the system wants for "no bits".
  void SetAttributes(const std::u16string& path, uint32_t attributes) override;
  // GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL.
  std::unique_ptr<extract::OutputFile> CreateOutputFile(const std::u16string& path, uint32_t* error) override;
};

}  // namespace klp
