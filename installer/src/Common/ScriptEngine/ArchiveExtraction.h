// The installer's two ways into the extraction core: the payload resource as
// loaded, and an archive file. Both return the core's status (ExtractStatus.h),
// or the system error code of a skipped last file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace klp {

struct ExtractTarget {
  // An existing folder; it is not created here.
  std::wstring destination;
  // Replace existing read-only files (the script functions always do).
  bool overwriteReadOnly = true;
  // After each file is written and closed, with its full path.
  std::function<void(const std::wstring& path)> onFile;
  // When a file cannot be created: its full path and the system error code;
  // 0 tries once more, 1 skips the entry, anything else stops.
  std::function<int(const std::wstring& path, uint32_t error)> onError;
};

// The payload as the resource stores it (scrambled head, see
// PayloadScramble.h), `image` being the resource in the program's loaded
// image. Read from the program's file at the resource's place when the bytes
// there are the resource's, so the payload never becomes resident memory of
// the process; otherwise decoded in place from the image. `image` is not
// written either way. Every byte is checked against `digest`, the stored
// payload's SHA-256 as the image records it (PayloadDigest.h): a payload
// that differs, or no digest, gives kErrorCrc once the extraction is over.
int ExtractPayload(const void* image, size_t size, const uint8_t* digest, const ExtractTarget& target);

// An archive on disk; one that cannot be opened gives kErrorData (1) and
// nothing is decoded.
int ExtractArchiveFromFile(const std::wstring& archive, const ExtractTarget& target);

}  // namespace klp
