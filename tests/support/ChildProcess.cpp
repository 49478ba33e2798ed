/*
 * Starts programs with CreateProcessW and keeps the process handle for waiting, reading the exit
 * code and ending them. The public ways to start one meet in Start, which leaves either a handle
 * and id or an error code. A child without a handle counts as not running, so waiting for it fails
 * at once and Kill does nothing. EndProcess and EndProcessesNamed work without a ChildProcess,
 * from an id or a name.
 */
#include "ChildProcess.h"

#include <tlhelp32.h>

#include <memory>

#include "TestPaths.h"

namespace klp::test {
namespace {

constexpr DWORD kEndMs = 10000;

}  // namespace

ChildProcess::ChildProcess(const std::wstring& program, const std::wstring& arguments, const LaunchOptions& options) {
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  Start(program.c_str(), std::move(commandLine), options);
}

ChildProcess ChildProcess::FromCommandLine(const std::wstring& commandLine, const LaunchOptions& options) {
  ChildProcess child;
  child.Start(nullptr, commandLine, options);
  return child;
}

void ChildProcess::Start(const wchar_t* program, std::wstring commandLine, const LaunchOptions& options) {
  // The program inherits these while it starts.
  std::vector<std::unique_ptr<ScopedEnv>> environment;
  for (const auto& [name, value] : options.environment) {
    environment.push_back(std::make_unique<ScopedEnv>(name.c_str(), value.c_str()));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, so it gets this function's own copy. A null
  // program makes it take the path from that line, and the null environment hands over this
  // process's variables as they are now, so those set above must last until the call returns.
  if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, options.creationFlags, nullptr,
                      options.directory.empty() ? nullptr : options.directory.c_str(), &startup, &info)) {
    startError_ = GetLastError();
    return;
  }
  // The thread handle is not needed; left open, it would leak with each start.
  CloseHandle(info.hThread);
  process_.reset(info.hProcess);
  id_ = info.dwProcessId;
}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

bool ChildProcess::WaitForExit(DWORD timeoutMs) const {
  return process_ && WaitForSingleObject(process_.get(), ScaledWait(timeoutMs)) == WAIT_OBJECT_0;
}

// A child that never started gives STILL_ACTIVE too. That value is 259, so use Running, which asks
// the handle, to tell whether the process lives.
DWORD ChildProcess::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (process_) GetExitCodeProcess(process_.get(), &code);
  return code;
}

DWORD ChildProcess::Wait(DWORD timeoutMs) const { return WaitForExit(timeoutMs) ? ExitCode() : STILL_ACTIVE; }

void ChildProcess::Kill(UINT exitCode) {
  if (!Running()) return;
  TerminateProcess(process_.get(), exitCode);
  // TerminateProcess only requests the end and returns; after this wait the process is normally
  // gone. A child that had already ended keeps its own exit code.
  WaitForExit(kEndMs);
}

void EndProcess(DWORD processId) {
  UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
  if (!process) return;
  TerminateProcess(process.get(), 1);
  WaitForSingleObject(process.get(), ScaledWait(kEndMs));
}

void EndProcessesNamed(const std::wstring& name) {
  UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    // Compares the bare file name without regard to case, so pass "Setup.exe", not a path.
    if (lstrcmpiW(entry.szExeFile, name.c_str()) == 0) EndProcess(entry.th32ProcessID);
  }
}

}  // namespace klp::test
