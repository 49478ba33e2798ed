#include "DebugOutput.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>

namespace klp {
namespace {

constexpr size_t kLineUnits = 1024;
constexpr size_t kPrefixUnits = 3;

void VDebugLine(const wchar_t* format, va_list args) {
  wchar_t buffer[kLineUnits] = L"qv ";
  // Room for the message and its terminator; longer messages are cut.
  _vsnwprintf(buffer + kPrefixUnits, kLineUnits - kPrefixUnits - 1, format, args);
  buffer[kLineUnits - 1] = L'\0';
  OutputDebugStringW(buffer);
}

void Line(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  VDebugLine(format, args);
  va_end(args);
}

}  // namespace

void DebugLine(const wchar_t* format, ...) {
  const DWORD lastError = GetLastError();
  va_list args;
  va_start(args, format);
  VDebugLine(format, args);
  va_end(args);
  SetLastError(lastError);  // tracing must not disturb the caller's error
}

void DebugMissingPath(const wchar_t* function, const std::wstring& path) {
  DebugLine(L"Fun:%s, Description:%s it's not exists!\r\n", function, path.c_str());
}

void DebugFailure(const wchar_t* message, const char* file, int line) {
  const DWORD error = GetLastError();
  wchar_t wideFile[MAX_PATH] = L"";
  MultiByteToWideChar(CP_UTF8, 0, file, -1, wideFile, MAX_PATH);
  Line(L"%sqv file:%s\r\n", message, wideFile);
  Line(L"%sqv line:%d\r\n", message, line);
  Line(L"%sqv err:%d\r\n", message, static_cast<int>(error));
  SetLastError(error);
}

}  // namespace klp
