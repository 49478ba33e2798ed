// Runs a program as its debugger and records what a developer's debug viewer
// would show: every debug-output string of the program and of the processes
// it starts, exactly as passed (UTF-16 for OutputDebugStringW), the message
// boxes they show (answered through a policy), and the exit code.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "MessageBoxDriver.h"

namespace klp::test {

struct CapturedLine {
  DWORD processId = 0;
  DWORD threadId = 0;
  std::wstring text;
  // OutputDebugStringW (exact) or OutputDebugStringA (decoded with the ANSI
  // code page).
  bool wide = true;
};

struct SeenBox : MessageBoxInfo {
  // How many lines had been recorded when the box was found. A process that
  // shows a box waits in it, so its lines up to the box are all in.
  size_t linesBefore = 0;
};

struct RunOptions {
  // Chooses the button for each box; empty leaves every box open (it is still
  // recorded, and the run ends by its timeout).
  MessageBoxAnswer answer;
  DWORD timeoutMs = 30000;
  // Working directory of the program; empty: this process's.
  std::wstring directory;
};

struct RunResult {
  bool started = false;
  DWORD startError = 0;  // GetLastError of CreateProcess when not started
  DWORD processId = 0;
  DWORD exitCode = 0;
  // The timeout ran out: every process of the tree was killed.
  bool timedOut = false;
  std::vector<CapturedLine> lines;  // in the order they were written
  std::vector<SeenBox> boxes;
  // Exceptions that no handler of the process took (second chance).
  std::vector<DWORD> crashes;

  // The texts of all lines, or of one process's lines, in order.
  std::vector<std::wstring> Texts() const;
  std::vector<std::wstring> TextsOf(DWORD processId) const;
};

RunResult RunProgram(const std::wstring& commandLine, const RunOptions& options = {});

}  // namespace klp::test
