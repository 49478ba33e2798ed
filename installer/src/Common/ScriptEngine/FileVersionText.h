// The file version of a version resource, read from the block that
// GetFileVersionInfoW fills, as four numbers joined by dots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace klp {

// The fixed file information follows the root block's 6-byte header and its
// UTF-16 key with terminator, at the next 4-byte boundary; its words at
// offsets 8 and 12 are the file version. Empty when the block is too short
// or carries no fixed information.
std::wstring FileVersionText(const uint8_t* block, size_t size);

}  // namespace klp
