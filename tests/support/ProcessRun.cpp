/*
 * Starts a command line under the Windows debug API and turns its debug events into a RunResult.
 * RunProgram starts the box driver, creates the process and runs the Debugger on that same thread
 * until the process tree has ended or the timeout cuts it short. The Debugger passes module loads,
 * breakpoints and single steps to the WideOutputTrap, which yields the wide texts, and reads ANSI
 * texts from the debug-string events itself. Lines come from the debugger thread and boxes from
 * the driver's thread, so both go through Recording, which is emptied into the result after the
 * driver has stopped.
 */
#include "ProcessRun.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "ChildProcess.h"
#include "TestPaths.h"
#include "TextCodec.h"
#include "WideOutputTrap.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

// After the kill at the timeout, how long the tree gets to report its end.
constexpr ULONGLONG kDrainMs = 10000;
constexpr DWORD kPollMs = 50;

// What the debugger thread and the box driver's thread both touch.
class Recording {
 public:
  void AddProcess(DWORD pid) {
    std::lock_guard<std::mutex> hold(mutex_);
    processes_.insert(pid);
  }
  bool Owns(DWORD pid) const {
    std::lock_guard<std::mutex> hold(mutex_);
    return processes_.count(pid) != 0;
  }
  void AddLine(DWORD pid, DWORD tid, std::wstring text, bool wide) {
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.push_back({pid, tid, std::move(text), wide});
  }
  void AddBox(const MessageBoxInfo& box) {
    std::lock_guard<std::mutex> hold(mutex_);
    SeenBox seen;
    static_cast<MessageBoxInfo&>(seen) = box;
    // Taken under the lock that also guards the lines, so it is an exact split point: lines with a
    // smaller index were recorded before the box.
    seen.linesBefore = lines_.size();
    boxes_.push_back(std::move(seen));
  }
  void MoveInto(RunResult& result) {
    std::lock_guard<std::mutex> hold(mutex_);
    result.lines = std::move(lines_);
    result.boxes = std::move(boxes_);
  }

 private:
  mutable std::mutex mutex_;
  std::set<DWORD> processes_;
  std::vector<CapturedLine> lines_;
  std::vector<SeenBox> boxes_;
};

// One run of the debugger loop; lives on the thread that created the process
// (the only thread that may wait for its debug events).
class Debugger {
 public:
  Debugger(DWORD rootPid, Recording& recording, RunResult& result)
      : rootPid_(rootPid), recording_(recording), result_(result) {}

  void Run(DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool seenRoot = false;
    // Before the root's first event the process map is still empty; seenRoot keeps the loop from
    // ending at once.
    while (!seenRoot || !processes_.empty()) {
      const ULONGLONG now = GetTickCount64();
      if (!result_.timedOut && now >= deadline) KillAll();
      // With a timeout of 3000 ms the kill comes at about 3000, and at about 13000 the loop
      // detaches from whatever has not yet reported its end.
      if (result_.timedOut && now >= deadline + kDrainMs) {
        for (const auto& [pid, process] : processes_) DebugActiveProcessStop(pid);
        return;
      }
      DEBUG_EVENT event{};
      if (!WaitForDebugEvent(&event, kPollMs)) continue;
      if (event.dwProcessId == rootPid_) seenRoot = true;
      // The process stays stopped until this call, so Handle can read its memory and suspend its
      // threads first. The status that Handle returns decides whether an exception goes on to the
      // program.
      ContinueDebugEvent(event.dwProcessId, event.dwThreadId, Handle(event));
    }
  }

 private:
  struct Process {
    HANDLE handle = nullptr;  // owned by the debug system, closed after its exit event
    bool loaderBreakpointSeen = false;
  };

  DWORD Handle(const DEBUG_EVENT& event) {
    const DWORD pid = event.dwProcessId;
    const DWORD tid = event.dwThreadId;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT: {
        const CREATE_PROCESS_DEBUG_INFO& info = event.u.CreateProcessInfo;
        // The debugger has to close this file handle itself, unlike the process and thread
        // handles, which the system closes.
        if (info.hFile) CloseHandle(info.hFile);
        processes_[pid].handle = info.hProcess;
        // The first thread of a process gets no CREATE_THREAD event of its own, so it is entered
        // here.
        threads_[tid] = {pid, info.hThread};
        recording_.AddProcess(pid);
        trap_.ModuleLoaded(pid, info.hProcess, reinterpret_cast<uintptr_t>(info.lpBaseOfImage));
        break;
      }
      case LOAD_DLL_DEBUG_EVENT: {
        const LOAD_DLL_DEBUG_INFO& info = event.u.LoadDll;
        if (info.hFile) CloseHandle(info.hFile);
        if (auto it = processes_.find(pid); it != processes_.end()) {
          trap_.ModuleLoaded(pid, it->second.handle, reinterpret_cast<uintptr_t>(info.lpBaseOfDll));
        }
        break;
      }
      case CREATE_THREAD_DEBUG_EVENT:
        threads_[tid] = {pid, event.u.CreateThread.hThread};
        break;
      case EXIT_THREAD_DEBUG_EVENT:
        ThreadExited(tid);
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        if (pid == rootPid_) result_.exitCode = event.u.ExitProcess.dwExitCode;
        trap_.ProcessExited(pid);
        processes_.erase(pid);
        // The last thread ends with this event and not with an EXIT_THREAD one, so leftover
        // entries are cleared here. ThreadsOf gives a separate list because ThreadExited erases
        // from the map.
        for (DWORD thread : ThreadsOf(pid)) ThreadExited(thread);
        break;
      case OUTPUT_DEBUG_STRING_EVENT:
        DebugString(pid, tid, event.u.DebugString);
        break;
      case EXCEPTION_DEBUG_EVENT:
        return Exception(pid, tid, event.u.Exception);
      default:
        break;
    }
    return DBG_CONTINUE;
  }

  DWORD Exception(DWORD pid, DWORD tid, const EXCEPTION_DEBUG_INFO& info) {
    const EXCEPTION_RECORD& record = info.ExceptionRecord;
    const auto address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    if (record.ExceptionCode == EXCEPTION_BREAKPOINT) {
      std::optional<std::wstring> text;
      // The trap is asked first, so that its own breakpoints are neither taken for the loader's
      // nor passed on to the program.
      switch (trap_.Breakpoint(pid, tid, Thread(tid), address, text)) {
        case WideOutputTrap::Hit::Caught:
          if (text) recording_.AddLine(pid, tid, std::move(*text), true);
          // The hold ends at this thread's single step below or, if the thread ends before that,
          // in ThreadExited.
          HoldOtherThreads(pid, tid);
          return DBG_CONTINUE;
        case WideOutputTrap::Hit::Again:
          return DBG_CONTINUE;
        case WideOutputTrap::Hit::NotOurs:
          break;
      }
      // The loader stops each new process once for its debugger.
      Process& process = processes_[pid];
      // A later breakpoint that is not the trap's falls through and is left to the program like
      // any other exception.
      if (!process.loaderBreakpointSeen) {
        process.loaderBreakpointSeen = true;
        return DBG_CONTINUE;
      }
    } else if (record.ExceptionCode == EXCEPTION_SINGLE_STEP) {
      if (trap_.SingleStep(pid, tid, Thread(tid))) {
        ReleaseOtherThreads(tid);
        return DBG_CONTINUE;
      }
    }
    // Everything else belongs to the program's own handlers; what none of
    // them takes comes back as a second chance and ends the process.
    if (!info.dwFirstChance) result_.crashes.push_back(record.ExceptionCode);
    return DBG_EXCEPTION_NOT_HANDLED;
  }

  void DebugString(DWORD pid, DWORD tid, const OUTPUT_DEBUG_STRING_INFO& info) {
    auto it = processes_.find(pid);
    if (it == processes_.end() || info.nDebugStringLength == 0) return;
    // WaitForDebugEvent delivers ANSI text only (wide text needs the Ex form).
    std::string text(info.nDebugStringLength, '\0');
    SIZE_T read = 0;
    ReadProcessMemory(it->second.handle, info.lpDebugStringData, text.data(), text.size(), &read);
    // Cuts at the first null or at the end of what was read; if nothing was read the text is
    // empty.
    text.resize(strnlen(text.c_str(), read));
    // OutputDebugStringW passes an ANSI copy on to OutputDebugStringA, so a caught wide call would
    // otherwise be recorded twice.
    if (trap_.IsAnsiCopyOfWideCall(tid, text)) return;
    recording_.AddLine(pid, tid, SystemAnsiToWide(text), false);
  }

  HANDLE Thread(DWORD tid) {
    auto it = threads_.find(tid);
    return it != threads_.end() ? it->second.handle : nullptr;
  }

  // While one thread steps over a lifted breakpoint, the others of its
  // process wait, so none runs through the entry unseen.
  void HoldOtherThreads(DWORD pid, DWORD tid) {
    std::vector<HANDLE>& held = held_[tid];
    for (const auto& [other, thread] : threads_) {
      // Only threads whose suspension succeeded are listed, because each ResumeThread takes back
      // one SuspendThread.
      if (other != tid && thread.pid == pid && SuspendThread(thread.handle) != static_cast<DWORD>(-1)) {
        held.push_back(thread.handle);
      }
    }
  }

  void ReleaseOtherThreads(DWORD tid) {
    auto it = held_.find(tid);
    if (it == held_.end()) return;
    for (HANDLE thread : it->second) ResumeThread(thread);
    held_.erase(it);
  }

  std::vector<DWORD> ThreadsOf(DWORD pid) const {
    std::vector<DWORD> tids;
    for (const auto& [tid, thread] : threads_) {
      if (thread.pid == pid) tids.push_back(tid);
    }
    return tids;
  }

  void ThreadExited(DWORD tid) {
    // A thread that ends in mid-step gets no single-step event, and the threads it holds would
    // stay suspended.
    ReleaseOtherThreads(tid);
    // Looked up before the entry is erased, because the held lists know threads by handle only.
    const HANDLE handle = Thread(tid);
    // A thread that ends while held is not resumed later.
    for (auto& [holder, held] : held_) held.erase(std::remove(held.begin(), held.end(), handle), held.end());
    threads_.erase(tid);
    trap_.ThreadExited(tid);
  }

  void KillAll() {
    // Makes Run kill only once; after this it just drains the remaining events.
    result_.timedOut = true;
    for (const auto& [pid, process] : processes_) {
      UniqueHandle killable(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
      // The 1 becomes result_.exitCode when the root's exit event is drained.
      TerminateProcess(killable ? killable.get() : process.handle, 1);
    }
  }

  const DWORD rootPid_;
  Recording& recording_;
  RunResult& result_;
  WideOutputTrap trap_;
  std::map<DWORD, Process> processes_;
  struct ThreadEntry {
    DWORD pid;
    HANDLE handle;  // owned by the debug system
  };
  std::map<DWORD, ThreadEntry> threads_;
  std::map<DWORD, std::vector<HANDLE>> held_;  // stepping thread -> threads it holds
};

}  // namespace

std::vector<std::wstring> RunResult::Texts() const {
  std::vector<std::wstring> texts;
  for (const CapturedLine& line : lines) texts.push_back(line.text);
  return texts;
}

std::vector<std::wstring> RunResult::TextsOf(DWORD pid) const {
  std::vector<std::wstring> texts;
  for (const CapturedLine& line : lines) {
    if (line.processId == pid) texts.push_back(line.text);
  }
  return texts;
}

RunResult RunProgram(const std::wstring& commandLine, const RunOptions& options) {
  RunResult result;
  Recording recording;
  // Boxes are watched for the whole tree; an empty policy presses nothing.
  auto driver = std::make_unique<MessageBoxDriver>(
      [&recording, &options](const MessageBoxInfo& box) {
        recording.AddBox(box);
        return options.answer ? options.answer(box) : 0;
      },
      [&recording](DWORD pid) { return recording.Owns(pid); });

  LaunchOptions launch;
  launch.directory = options.directory;
  // DEBUG_PROCESS also covers the processes that the program starts; DEBUG_ONLY_THIS_PROCESS would
  // leave them out.
  launch.creationFlags = DEBUG_PROCESS;
  const ChildProcess process = ChildProcess::FromCommandLine(commandLine, launch);
  if (!process.started()) {
    result.startError = process.startError();
    return result;
  }
  result.started = true;
  result.processId = process.id();

  Debugger(process.id(), recording, result).Run(ScaledWait(options.timeoutMs));
  // Joins the driver's thread, so no box can be added after the lists are moved out.
  driver.reset();
  recording.MoveInto(result);
  return result;
}

}  // namespace klp::test
