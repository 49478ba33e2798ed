// The one way the tests start a program: by its full path (or a whole
// command line), with an optional working folder and environment, and then
// wait for it with a time-out, read its exit code or end it. A process
// still running when its owner goes is ended then.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "WinHandles.h"

namespace klp::test {

struct LaunchOptions {
  // Working folder of the program; empty: this process's.
  std::wstring directory;
  // Variables for the program, added to (or replacing) those it inherits
  // from this process; they are set in this process while it starts.
  std::vector<std::pair<std::wstring, std::wstring>> environment;
  // CreateProcess flags, say DEBUG_PROCESS (ProcessRun).
  DWORD creationFlags = 0;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts `program` (a full path); its command line is the quoted path,
  // then a space and `arguments` when there are any.
  explicit ChildProcess(const std::wstring& program, const std::wstring& arguments = L"",
                        const LaunchOptions& options = {});
  // Starts a whole command line: a quoted program path and its arguments,
  // as the registry's uninstall commands hold them.
  static ChildProcess FromCommandLine(const std::wstring& commandLine, const LaunchOptions& options = {});
  ~ChildProcess();
  ChildProcess(ChildProcess&&) = default;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return static_cast<bool>(process_); }
  // GetLastError of CreateProcess when it did not start.
  DWORD startError() const { return startError_; }
  DWORD id() const { return id_; }
  HANDLE handle() const { return process_.get(); }

  bool Running() const;
  // Whether it ended within the time (stretched like every time limit of a
  // test, ScaledWait).
  bool WaitForExit(DWORD timeoutMs) const;
  // Its exit code; STILL_ACTIVE while it runs.
  DWORD ExitCode() const;
  // The exit code once it ended within the time, STILL_ACTIVE otherwise.
  DWORD Wait(DWORD timeoutMs) const;
  // Ends it if it still runs and waits a few seconds for the end.
  void Kill(UINT exitCode = 1);

 private:
  void Start(const wchar_t* program, std::wstring commandLine, const LaunchOptions& options);

  UniqueHandle process_;
  DWORD id_ = 0;
  DWORD startError_ = 0;
};

// Ends the process `processId` (if this process may) and waits a few seconds
// for its end.
void EndProcess(DWORD processId);
// Ends every process of that executable name (clean-up of programs that the
// shell started for a test).
void EndProcessesNamed(const std::wstring& name);

}  // namespace klp::test
