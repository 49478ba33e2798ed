// The host's trace lines: "qv " followed by a printf-style wide message,
// passed to OutputDebugStringW. After a failed system call a triplet of lines
// names the source file, the line and the last system error (or, after a
// failed COM call, its HRESULT). Every trace of the host goes through here.
#pragma once

#include <string>

namespace klp {

// Formats one "qv " line (MSVC semantics: %s takes a wide string).
void DebugLine(const wchar_t* format, ...);

// A line without the "qv " prefix, for the few traces whose readers match
// them from their first character (the log's and the native bridge's).
void DebugText(const wchar_t* format, ...);

// An 8-bit line in the thread's ANSI code page, at most 1023 characters,
// without prefix: the offer's trace lines are read so.
void DebugTextAnsi(const char* format, ...);

// The line of a script function given a path that does not exist. Log
// readers and tests match it word for word, its English included.
void DebugMissingPath(const wchar_t* function, const std::wstring& path);

// Writes the triplet for a failed call: message + "qv file:", message +
// "qv line:", message + "qv err:". The error is the one the failed call left.
void DebugFailure(const wchar_t* message, const char* file, int line);

// The triplet for a failed COM call: its "qv err:" line carries the HRESULT
// in hex (0x80070005), which the last system error does not hold.
void DebugComFailure(const wchar_t* message, long hr, const char* file, int line);

}  // namespace klp

// Reports the failure of the system call just made, from the caller's place.
#define KLP_REPORT_FAILURE(message) ::klp::DebugFailure(message, __FILE__, __LINE__)
// The bare tails after a message line of the caller's own.
#define KLP_REPORT_PLAIN() ::klp::DebugFailure(L"", __FILE__, __LINE__)
// The same for a COM call that returned `hr`.
#define KLP_REPORT_COM_FAILURE(message, hr) ::klp::DebugComFailure(message, hr, __FILE__, __LINE__)
#define KLP_REPORT_COM_PLAIN(hr) ::klp::DebugComFailure(L"", hr, __FILE__, __LINE__)
