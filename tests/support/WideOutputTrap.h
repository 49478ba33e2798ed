// Catches OutputDebugStringW calls of debugged processes with their text
// exactly as UTF-16. Wine passes wide debug strings on to a debugger only as
// ANSI text, which loses everything outside the code page; so each debuggee
// gets a software breakpoint on the function's entry, where the string
// pointer is still where the caller put the argument.
//
// Driven by a debugger loop (ProcessRun.cpp), on the thread that debugs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace klp::test {

class WideOutputTrap {
 public:
  WideOutputTrap();

  // A module was mapped into a debuggee (its image, or a DLL): arms the
  // breakpoints when it is kernelbase or kernel32.
  void ModuleLoaded(DWORD pid, HANDLE process, uintptr_t base);
  void ProcessExited(DWORD pid);
  void ThreadExited(DWORD tid);

  enum class Hit {
    NotOurs,
    // Caught: the thread steps over the entry with the breakpoint lifted.
    // The debugger holds the process's other threads until SingleStep, so
    // none of them runs through the entry unseen meanwhile.
    Caught,
    // Another thread of the process is stepping over the entry: this one
    // was set back to run into the breakpoint again once that is done.
    Again,
  };

  // An EXCEPTION_BREAKPOINT at `address`. When caught, `text` receives the
  // string, unless this is the same call seen one level deeper (kernel32's
  // stub jumping on to kernelbase).
  Hit Breakpoint(DWORD pid, DWORD tid, HANDLE thread, uintptr_t address, std::optional<std::wstring>& text);

  // An EXCEPTION_SINGLE_STEP. False when it is not the step over one of our
  // breakpoints; otherwise the breakpoint is armed again.
  bool SingleStep(DWORD pid, DWORD tid, HANDLE thread);

  // An OUTPUT_DEBUG_STRING_EVENT with ANSI text on `tid`: true when it is
  // Wine's ANSI copy of the wide call just caught on that thread.
  bool IsAnsiCopyOfWideCall(DWORD tid, const std::string& ansi);

 private:
  struct Point {
    uintptr_t address;
    BYTE original;
    bool kernel32;  // kernel32's entry, which may jump on to kernelbase's
  };
  struct Process {
    HANDLE handle = nullptr;
    std::vector<Point> points;
  };
  struct WideCall {
    uintptr_t text = 0;        // the string's address in the debuggee
    bool enteredKernel32 = false;
    std::string ansiCopy;      // what Wine will pass on as ANSI
  };

  void Arm(Process& process, uintptr_t address, bool kernel32);
  const Point* Find(const Process& process, uintptr_t address) const;

  // Offsets of OutputDebugStringW from the module bases, taken from this
  // process: every process of one prefix maps the same system DLLs.
  uintptr_t kernelbaseOffset_ = 0;
  uintptr_t kernel32Offset_ = 0;  // 0 when kernel32's export forwards to kernelbase

  std::map<DWORD, Process> processes_;
  struct Step {
    DWORD pid;
    uintptr_t address;  // the breakpoint to arm again
  };
  std::map<DWORD, Step> stepping_;  // by thread
  std::map<DWORD, WideCall> inWideCall_;  // thread -> call caught, ANSI copy pending
};

}  // namespace klp::test
