// The folder rights reader over any text (UTF-16, as the system hands it
// over). Whatever it reads, a folder fit to hold the product is also fit
// to stand on the way to it as a drive's root: the install folder's check
// forbids at least what the root's does.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FolderRights.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  const std::optional<klp::FolderDescriptor> folder = klp::ReadFolderDescriptor(text, {L"S-1-5-21-0-0-0-1000"});
  if (folder && klp::ProtectsInstallFolder(*folder) && !klp::FixesPathFolder(*folder, nullptr)) std::abort();
  return 0;
}
