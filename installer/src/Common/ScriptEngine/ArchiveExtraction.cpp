#include "ArchiveExtraction.h"

#include "ExtractArchive.h"
#include "FileByteSource.h"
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

}  // namespace

int ExtractArchiveFromMemory(const void* image, size_t size, const ExtractTarget& target) {
  UnscrambledPayload source(image, size);
  return Extract(source, target);
}

int ExtractArchiveFromFile(const std::wstring& archive, const ExtractTarget& target) {
  FileByteSource source(archive);
  if (!source.IsOpen()) return extract::kErrorData;
  return Extract(source, target);
}

}  // namespace klp
