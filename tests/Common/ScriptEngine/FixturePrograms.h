// The fixture programs (tests/fixtures) as the tests start and watch them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "WinHandles.h"

namespace klp::test {

// A fixture program of the build, by file name (recorder.exe, ...).
std::wstring FixturePath(const wchar_t* name);

// A program started by a test and terminated when the test leaves, if it is
// still running then.
class ChildProcess {
 public:
  ChildProcess(const std::wstring& program, const std::wstring& arguments);
  ~ChildProcess();
  ChildProcess(ChildProcess&&) = default;
  ChildProcess& operator=(ChildProcess&&) = delete;

  bool started() const { return static_cast<bool>(process_); }
  DWORD id() const { return id_; }
  bool Running() const;
  bool WaitForExit(DWORD timeoutMs) const;
  DWORD ExitCode() const;

 private:
  UniqueHandle process_;
  DWORD id_ = 0;
};

// The lines of a UTF-8 log file, without their line ends.
std::vector<std::wstring> ReadLines(const std::wstring& path);
// Waits until the log holds `line`.
bool WaitForLine(const std::wstring& path, const std::wstring& line, DWORD timeoutMs = 10000);
// Terminates every process of that executable name (clean-up of programs that
// the shell started for a test).
void EndProcessesNamed(const std::wstring& name);

}  // namespace klp::test
