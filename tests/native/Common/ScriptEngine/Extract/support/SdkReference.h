// The LZMA SDK's own whole-folder extraction (SzArEx_Extract), as an oracle
// for the statuses a damaged archive must give.
#pragma once

#include <cstdint>
#include <functional>

#include "TestSupport.h"

namespace klp::extract::test {

// Opens the archive and extracts every file entry in order through the SDK;
// returns the first status that is not SZ_OK, or SZ_OK. `onFile`, when
// given, sees each file's bytes.
int SdkExtract(const uint8_t* archive, size_t size,
               const std::function<void(uint32_t index, const uint8_t* data, size_t size)>& onFile = {});

}  // namespace klp::extract::test
