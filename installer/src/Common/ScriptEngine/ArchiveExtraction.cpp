#include "ArchiveExtraction.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "ExtractArchive.h"
#include "FileByteSource.h"
#include "ImageFileRange.h"
#include "PayloadScramble.h"
#include "WinFileSystem.h"

namespace klp {
namespace {

std::wstring ToWide(const std::u16string& path) { return std::wstring(path.begin(), path.end()); }

int Extract(extract::ByteSource& source, const ExtractTarget& target) {
  extract::ExtractOptions options;
  options.overwriteReadOnly = target.overwriteReadOnly;
  if (target.onFile) {
    options.onFile = [&target](const std::u16string& path) { target.onFile(ToWide(path)); };
  }
  if (target.onError) {
    options.onError = [&target](const std::u16string& path, uint32_t error) {
      return target.onError(ToWide(path), error);
    };
  }
  WinFileSystem fileSystem;
  const std::wstring& destination = target.destination;
  return extract::ExtractArchive(source, std::u16string(destination.begin(), destination.end()), fileSystem,
                                 options);
}

// Whether `file` starts and ends with the image's bytes: a program file
// rewritten since it was started, or one whose sections a packer changed,
// must not be read in place of the image.
bool SameEnds(FileByteSource& file, const uint8_t* image, size_t size) {
  if (file.Size() != size) return false;
  const size_t probe = std::min<size_t>(size, 64 * 1024);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[probe]);
  for (const size_t offset : {size_t{0}, size - probe}) {
    size_t got = 0;
    if (file.ReadAt(offset, buffer.get(), probe, &got) != extract::kOk || got != probe ||
        std::memcmp(buffer.get(), image + offset, probe) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

int ExtractPayload(const void* image, size_t size, const ExtractTarget& target) {
  HMODULE self = GetModuleHandleW(nullptr);
  if (const auto offset = FileOffsetOfImageBytes(self, image, size)) {
    FileByteSource file(ModuleFilePath(self), *offset, size);
    if (file.IsOpen() && SameEnds(file, static_cast<const uint8_t*>(image), size)) {
      UnscrambledPayload source(file);
      return Extract(source, target);
    }
  }
  return ExtractArchiveFromMemory(image, size, target);
}

int ExtractArchiveFromMemory(const void* image, size_t size, const ExtractTarget& target) {
  extract::MemoryByteSource stored(image, size);
  UnscrambledPayload source(stored);
  return Extract(source, target);
}

int ExtractArchiveFromFile(const std::wstring& archive, const ExtractTarget& target) {
  FileByteSource source(archive);
  if (!source.IsOpen()) return extract::kErrorData;
  return Extract(source, target);
}

}  // namespace klp
