/*
 * Formats each trace message into a fixed stack buffer and hands it to OutputDebugString. The wide
 * entries meet in VWideLine, where the prefix length decides whether the "qv " already in the
 * buffer survives. The failure entries turn their code into text and let Triplet send it with the
 * source place.
 */
#include "DebugOutput.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace klp {
namespace {

constexpr size_t kLineUnits = 1024;
constexpr size_t kPrefixUnits = 3;

// Formats into `buffer` after its first `prefix` units, cut to the buffer.
void VWideLine(const wchar_t* format, va_list args, size_t prefix) {
  // A prefix of 3 writes after "qv " and leaves 1020 units for the message; a prefix of 0
  // overwrites it and leaves 1023.
  wchar_t buffer[kLineUnits] = L"qv ";
  // Room for the message and its terminator; longer messages are cut.
  _vsnwprintf(buffer + prefix, kLineUnits - prefix - 1, format, args);
  // _vsnwprintf adds no terminator to a message it cuts.
  buffer[kLineUnits - 1] = L'\0';
  OutputDebugStringW(buffer);
}

// Does not keep the last error: the callers of Triplet save it once around all three lines.
void Line(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  VWideLine(format, args, kPrefixUnits);
  va_end(args);
}

// The three lines of a failure, `error` already formatted.
void Triplet(const wchar_t* message, const char* file, int line, const wchar_t* error) {
  wchar_t wideFile[MAX_PATH] = L"";
  MultiByteToWideChar(CP_UTF8, 0, file, -1, wideFile, MAX_PATH);
  // The message goes in as an argument, so a percent sign in it is printed as it is.
  Line(L"%sqv file:%s\r\n", message, wideFile);
  Line(L"%sqv line:%d\r\n", message, line);
  Line(L"%sqv err:%s\r\n", message, error);
}

}  // namespace

// Tracing must not disturb the caller's error: each entry keeps it.
void DebugLine(const wchar_t* format, ...) {
  const DWORD lastError = GetLastError();
  va_list args;
  va_start(args, format);
  VWideLine(format, args, kPrefixUnits);
  va_end(args);
  SetLastError(lastError);
}

void DebugText(const wchar_t* format, ...) {
  const DWORD lastError = GetLastError();
  va_list args;
  va_start(args, format);
  VWideLine(format, args, 0);
  va_end(args);
  SetLastError(lastError);
}

void DebugTextAnsi(const char* format, ...) {
  const DWORD lastError = GetLastError();
  char line[kLineUnits];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  OutputDebugStringA(line);
  SetLastError(lastError);
}

void DebugMissingPath(const wchar_t* function, const std::wstring& path) {
  DebugLine(L"Fun:%s, Description:%s it's not exists!\r\n", function, path.c_str());
}

void DebugFailure(const wchar_t* message, const char* file, int line) {
  // Read before any other call, since the conversion and output calls in Triplet may change it.
  const DWORD error = GetLastError();
  wchar_t text[16] = L"";
  // Signed, so an error of 0x80070005 prints as -2147024891. The limit of 15 leaves the last zero
  // of the buffer in place.
  _snwprintf(text, 15, L"%d", static_cast<int>(error));
  Triplet(message, file, line, text);
  SetLastError(error);
}

void DebugComFailure(const wchar_t* message, long hr, const char* file, int line) {
  const DWORD error = GetLastError();
  wchar_t text[16] = L"";
  _snwprintf(text, 15, L"0x%08lX", static_cast<unsigned long>(hr));
  Triplet(message, file, line, text);
  SetLastError(error);
}

}  // namespace klp
