// Reading a small file (a script, a certificate file) whole.
#pragma once

#include <cstdint>
#include <string>

namespace klp {

// The whole of the file at `path` into `bytes`; false when it cannot be
// opened, holds more than `maxBytes`, or reads short. Others may go on
// reading it, and delete or rename it, meanwhile.
bool ReadSmallFile(const std::wstring& path, uint64_t maxBytes, std::string& bytes);

}  // namespace klp
