#include "PayloadDigest.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <memory>

#include "CryptHandles.h"
#include "DebugOutput.h"
#include "ExtractStatus.h"

namespace klp {
namespace {

// Large enough that the system's hash runs at full speed, small enough to
// stay out of the extraction's memory budget.
constexpr size_t kPiece = size_t{1} << 20;

bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

PayloadDigest::PayloadDigest(extract::ByteSource& source) : source_(source) {
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (...) {
    Run();  // no thread to be had: hash here, before the extraction starts
  }
}

PayloadDigest::~PayloadDigest() {
  if (worker_.joinable()) worker_.join();
}

void PayloadDigest::Run() {
  UniqueAlgorithm algorithm;
  UniqueHash hash;
  if (!Succeeded(BCryptOpenAlgorithmProvider(algorithm.receive(), BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !Succeeded(BCryptCreateHash(algorithm.get(), hash.receive(), nullptr, 0, nullptr, 0, 0))) {
    KLP_REPORT_FAILURE(L"BCryptCreateHash failed!");
    return;
  }
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kPiece]);
  if (!buffer) return;
  const uint64_t size = source_.Size();
  for (uint64_t offset = 0; offset < size;) {
    size_t got = 0;
    if (source_.ReadAt(offset, buffer.get(), kPiece, &got) != extract::kOk || got == 0) return;
    if (!Succeeded(BCryptHashData(hash.get(), buffer.get(), static_cast<ULONG>(got), 0))) return;
    offset += got;
  }
  computed_ = Succeeded(BCryptFinishHash(hash.get(), digest_, sizeof digest_, 0));
}

bool PayloadDigest::Matches(const uint8_t* expected) {
  if (worker_.joinable()) worker_.join();
  return computed_ && expected != nullptr && std::memcmp(digest_, expected, sizeof digest_) == 0;
}

}  // namespace klp
