// Result codes of an extraction. They are the LZMA SDK's SZ_ERROR_* numbers,
// which install scripts already compare against; a skipped last file can also
// leave a system error code (see ExtractArchive.h).
#pragma once

namespace klp::extract {

enum Status : int {
  kOk = 0,
  kErrorData = 1,         // compressed data is damaged
  kErrorMem = 2,          // an allocation failed
  kErrorCrc = 3,          // decoded bytes do not match their checksum
  kErrorUnsupported = 4,  // a method or coder layout this decoder lacks
  kErrorParam = 5,
  kErrorInputEof = 6,     // packed data ends early
  kErrorRead = 8,         // the byte source failed
  kErrorFail = 11,        // a file could not be created, written or closed
  kErrorArchive = 16,     // malformed archive, or an entry name that escapes
  kErrorNoArchive = 17,   // not a 7z archive
};

}  // namespace klp::extract
