#include "ArchiveExtraction.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "DebugOutput.h"
#include "ExtractArchive.h"
#include "FileByteSource.h"
#include "ImageFileRange.h"
#include "ModulePath.h"
#include "PayloadDigest.h"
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

// Decodes the stored payload while its digest is taken from the same bytes;
// a payload that is not the one the image records fails whatever it decoded
// to, and everything it wrote stays where the caller put it.
int ExtractVerified(extract::ByteSource& stored, const uint8_t* digest, const ExtractTarget& target) {
  PayloadDigest check(stored);
  UnscrambledPayload source(stored);
  const int status = Extract(source, target);
  if (!check.Matches(digest)) {
    DebugLine(L"The payload is not the one this program was packed with.\r\n");
    return extract::kErrorCrc;
  }
  return status;
}

}  // namespace

int ExtractPayload(const void* image, size_t size, const uint8_t* digest, const ExtractTarget& target) {
  HMODULE self = GetModuleHandleW(nullptr);
  if (const auto offset = FileOffsetOfImageBytes(self, image, size)) {
    FileByteSource file(ModuleFilePath(self), *offset, size);
    if (file.IsOpen() && SameEnds(file, static_cast<const uint8_t*>(image), size)) {
      return ExtractVerified(file, digest, target);
    }
  }
  extract::MemoryByteSource stored(image, size);
  return ExtractVerified(stored, digest, target);
}

int ExtractArchiveFromFile(const std::wstring& archive, const ExtractTarget& target) {
  FileByteSource source(archive);
  if (!source.IsOpen()) return extract::kErrorData;
  return Extract(source, target);
}

}  // namespace klp
