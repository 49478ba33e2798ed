// The payload's SHA-256, taken over the very bytes the extraction decodes.
// The packer records the digest of the stored payload in the program image
// (resource type "_7ZSHA256", the payload's name); the image cannot change
// while the process runs, the file the payload is read from can be another
// one than the process was started from (a link retargeted after the
// elevation prompt), and four bytes forge any CRC32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>

#include "ByteSource.h"

namespace klp {

constexpr size_t kPayloadDigestSize = 32;

// Hashes all of `source` on a thread of its own, beside the extraction that
// reads the same source; `source` must outlive this and read the same bytes
// every time (a file nobody may write while it is open, or memory).
class PayloadDigest {
 public:
  explicit PayloadDigest(extract::ByteSource& source);
  ~PayloadDigest();
  PayloadDigest(const PayloadDigest&) = delete;
  PayloadDigest& operator=(const PayloadDigest&) = delete;

  // Waits for the end of the source; whether its digest is `expected`
  // (kPayloadDigestSize bytes; null never matches).
  bool Matches(const uint8_t* expected);

 private:
  void Run();

  extract::ByteSource& source_;
  bool computed_ = false;
  uint8_t digest_[kPayloadDigestSize] = {};
  std::thread worker_;
};

}  // namespace klp
