// Where bytes of a loaded module lie in the module's own file. The payload is
// read from there with file reads instead of through the image mapping: pages
// read through a mapping stay resident in the process for as long as it runs,
// file reads pass through the system cache and a small buffer.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace klp {

// The file offset of [data, data + size) in `module`'s file, when the whole
// range lies in the raw data of one section of the loaded image; nothing for
// bytes outside the image, in the headers or in a section's zero-filled tail.
std::optional<uint64_t> FileOffsetOfImageBytes(HMODULE module, const void* data, size_t size);

}  // namespace klp
