// The host's trace lines: "qv " followed by a printf-style wide message,
// passed to OutputDebugStringW. After a failed system call a triplet of lines
// names the source file, the line and the last system error.
#pragma once

#include <string>

namespace klp {

// Formats one "qv " line (MSVC semantics: %s takes a wide string).
void DebugLine(const wchar_t* format, ...);

// The line of a script function given a path that does not exist. Log
// readers and tests match it word for word, its English included.
void DebugMissingPath(const wchar_t* function, const std::wstring& path);

// Writes the triplet for a failed call: message + "qv file:", message +
// "qv line:", message + "qv err:". The error is the one the failed call left.
void DebugFailure(const wchar_t* message, const char* file, int line);

}  // namespace klp

// Reports the failure of the system call just made, from the caller's place.
#define KLP_REPORT_FAILURE(message) ::klp::DebugFailure(message, __FILE__, __LINE__)
// The bare tails after a message line of the caller's own.
#define KLP_REPORT_PLAIN() ::klp::DebugFailure(L"", __FILE__, __LINE__)
