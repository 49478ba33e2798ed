/*
 * Plants a one-byte breakpoint on OutputDebugStringW in a debuggee and reads the string argument
 * from its memory when a thread hits it. ModuleLoaded arms the entries at offsets the constructor
 * measured in this process. Breakpoint puts the original byte back and lets the thread run one
 * instruction, after which SingleStep arms the entry again. The call is recorded by thread, so
 * that IsAnsiCopyOfWideCall can recognise the ANSI text that follows it. The maps these methods
 * share have no lock, so calls must not overlap.
 */
#include "WideOutputTrap.h"

#include <algorithm>
#include <cstring>

#include "TextCodec.h"

namespace klp::test {
namespace {

constexpr BYTE kInt3 = 0xCC;
// The EFLAGS bit that makes the processor raise a single-step exception after one instruction.
constexpr DWORD kTrapFlag = 0x100;
// Longer strings do not fit an ANSI_STRING; Wine then passes nothing on.
constexpr size_t kMaxEchoedUnits = 32767;
constexpr size_t kMaxReadUnits = 1 << 16;

// A partial read counts as a failure, so callers do not work on half-filled buffers.
bool ReadRemote(HANDLE process, uintptr_t address, void* buffer, size_t size) {
  SIZE_T read = 0;
  return ReadProcessMemory(process, reinterpret_cast<const void*>(address), buffer, size, &read) && read == size;
}

bool WriteCode(HANDLE process, uintptr_t address, BYTE value) {
  void* target = reinterpret_cast<void*>(address);
  SIZE_T written = 0;
  // WriteProcessMemory writes into code pages by itself (Windows lifts the
  // protection for it, Wine's server writes past it); changing the
  // protection from here costs a round trip into the debuggee each time.
  bool ok = WriteProcessMemory(process, target, &value, 1, &written) && written == 1;
  if (!ok) {
    DWORD oldProtect = 0;
    if (!VirtualProtectEx(process, target, 1, PAGE_EXECUTE_READWRITE, &oldProtect)) return false;
    ok = WriteProcessMemory(process, target, &value, 1, &written) && written == 1;
    VirtualProtectEx(process, target, 1, oldProtect, &oldProtect);
  }
  FlushInstructionCache(process, target, 1);
  return ok;
}

// The name a DLL gives itself in its export directory ("KERNELBASE.dll"),
// read from the debuggee: the loader may not have listed the module yet.
std::string RemoteExportName(HANDLE process, uintptr_t base) {
  IMAGE_DOS_HEADER dos{};
  IMAGE_NT_HEADERS nt{};
  if (!ReadRemote(process, base, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return {};
  if (!ReadRemote(process, base + dos.e_lfanew, &nt, sizeof nt) || nt.Signature != IMAGE_NT_SIGNATURE) return {};
  const IMAGE_DATA_DIRECTORY& dir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  IMAGE_EXPORT_DIRECTORY exports{};
  if (!dir.VirtualAddress || !ReadRemote(process, base + dir.VirtualAddress, &exports, sizeof exports)) return {};
  char name[64] = "";
  // Byte by byte, since the name may end just before an unreadable page. At most 63 characters are
  // stored, and the zero-filled array keeps the result terminated.
  for (size_t i = 0; i + 1 < sizeof name; ++i) {
    if (!ReadRemote(process, base + exports.Name + i, &name[i], 1) || !name[i]) break;
  }
  return name;
}

std::wstring ReadWideString(HANDLE process, uintptr_t address) {
  std::wstring text;
  if (!address) return text;
  // Page by page: the string may end just before an unreadable page.
  while (text.size() < kMaxReadUnits) {
    const size_t toPageEnd = 0x1000 - (address & 0xFFF);
    wchar_t chunk[0x800];
    // At address 0x12FF0, 16 bytes are left in the page, so 8 units are read and the next round
    // starts at 0x13000 with a full 2048, the size of chunk. An odd address on a page's last byte
    // would give 0 units; the minimum of 1 keeps the loop moving.
    const size_t units = std::max<size_t>(toPageEnd / sizeof(wchar_t), 1);
    // A failed read ends the string here; what was collected so far is still returned.
    if (!ReadRemote(process, address, chunk, units * sizeof(wchar_t))) break;
    const wchar_t* end = std::find(chunk, chunk + units, L'\0');
    text.append(chunk, static_cast<size_t>(end - chunk));
    if (end != chunk + units) break;
    address += units * sizeof(wchar_t);
  }
  return text;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

uintptr_t ModuleEnd(HMODULE module) {
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  return reinterpret_cast<uintptr_t>(base) + nt->OptionalHeader.SizeOfImage;
}

}  // namespace

WideOutputTrap::WideOutputTrap() {
  HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const auto kernelbaseEntry = kernelbase ? reinterpret_cast<uintptr_t>(GetProcAddress(kernelbase, "OutputDebugStringW")) : 0;
  const auto kernel32Entry = reinterpret_cast<uintptr_t>(GetProcAddress(kernel32, "OutputDebugStringW"));
  // An offset left at 0 tells ModuleLoaded that there is nothing to arm in that DLL.
  if (kernelbaseEntry) kernelbaseOffset_ = kernelbaseEntry - reinterpret_cast<uintptr_t>(kernelbase);
  // A forwarded export resolves into kernelbase itself: one breakpoint
  // covers both names. A stub of kernel32's own gets a breakpoint of its own.
  const bool forwarded = kernelbase && kernel32Entry >= reinterpret_cast<uintptr_t>(kernelbase) &&
                         kernel32Entry < ModuleEnd(kernelbase);
  if (!forwarded) kernel32Offset_ = kernel32Entry - reinterpret_cast<uintptr_t>(kernel32);
}

void WideOutputTrap::ModuleLoaded(DWORD pid, HANDLE process, uintptr_t base) {
  Process& state = processes_[pid];
  state.handle = process;
  const std::string name = RemoteExportName(process, base);
  if (kernelbaseOffset_ && EqualsIgnoringCase(name, "kernelbase.dll")) Arm(state, base + kernelbaseOffset_, false);
  if (kernel32Offset_ && EqualsIgnoringCase(name, "kernel32.dll")) Arm(state, base + kernel32Offset_, true);
}

void WideOutputTrap::ProcessExited(DWORD pid) {
  processes_.erase(pid);
  // A step left behind would make Breakpoint answer Again for a new process that gets the same id.
  for (auto it = stepping_.begin(); it != stepping_.end();) {
    it = it->second.pid == pid ? stepping_.erase(it) : std::next(it);
  }
}

void WideOutputTrap::ThreadExited(DWORD tid) {
  stepping_.erase(tid);
  inWideCall_.erase(tid);
}

void WideOutputTrap::Arm(Process& process, uintptr_t address, bool kernel32) {
  BYTE original = 0;
  // An entry already armed is skipped: reading it again would save the int3 as the original byte.
  if (Find(process, address) || !ReadRemote(process.handle, address, &original, 1)) return;
  if (WriteCode(process.handle, address, kInt3)) process.points.push_back({address, original, kernel32});
}

const WideOutputTrap::Point* WideOutputTrap::Find(const Process& process, uintptr_t address) const {
  for (const Point& point : process.points) {
    if (point.address == address) return &point;
  }
  return nullptr;
}

WideOutputTrap::Hit WideOutputTrap::Breakpoint(DWORD pid, DWORD tid, HANDLE thread, uintptr_t address,
                                               std::optional<std::wstring>& text) {
  auto it = processes_.find(pid);
  if (it == processes_.end()) return Hit::NotOurs;
  const Point* point = Find(it->second, address);
  if (!point) return Hit::NotOurs;
  HANDLE process = it->second.handle;

  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  if (!GetThreadContext(thread, &context)) return Hit::NotOurs;
#ifdef _WIN64
  // The first argument is in RCX on x64. On x86 it is on the stack, just above the return address
  // that ESP points to at the entry.
  const uintptr_t argument = context.Rcx;
  if (context.Rip == address + 1) context.Rip = address;  // back over the int3
#else
  DWORD argument = 0;
  ReadRemote(process, context.Esp + 4, &argument, sizeof argument);
  if (context.Eip == address + 1) context.Eip = address;
#endif
  const bool otherStepping = std::any_of(stepping_.begin(), stepping_.end(),
                                         [pid](const auto& step) { return step.second.pid == pid; });
  // Only one thread per process steps at a time, because the lifted breakpoint is shared by all
  // its threads. `text` stays untouched here, as this thread will hit the entry again.
  if (otherStepping) {
    SetThreadContext(thread, &context);
    return Hit::Again;
  }
  // Run the original first instruction once, then arm again (SingleStep).
  WriteCode(process, address, point->original);
  context.EFlags |= kTrapFlag;
  SetThreadContext(thread, &context);
  stepping_[tid] = Step{pid, address};

  auto call = inWideCall_.find(tid);
  // A hit in kernel32 and then one in kernelbase with the same pointer, say 0x5000 both times, is
  // one call, and `text` stays unset the second time. Clearing the flag makes a further kernelbase
  // hit with 0x5000 count as a new call.
  if (call != inWideCall_.end() && call->second.enteredKernel32 && !point->kernel32 && call->second.text == argument) {
    call->second.enteredKernel32 = false;  // kernel32's stub went on to kernelbase: the same call
    return Hit::Caught;
  }
  std::wstring wide = ReadWideString(process, argument);
  if (wide.size() <= kMaxEchoedUnits) {
    inWideCall_[tid] = WideCall{argument, point->kernel32, WideToSystemAnsi(wide)};
  } else {
    // No ANSI copy is expected, so an older record must not stay to match a later string.
    inWideCall_.erase(tid);
  }
  text = std::move(wide);
  return Hit::Caught;
}

bool WideOutputTrap::SingleStep(DWORD pid, DWORD tid, HANDLE thread) {
  auto step = stepping_.find(tid);
  if (step == stepping_.end()) return false;
  const uintptr_t address = step->second.address;
  // The address was copied out first, since erasing invalidates the iterator.
  stepping_.erase(step);
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  if (GetThreadContext(thread, &context)) {
    // With the flag left set, the thread would raise another single-step exception after its next
    // instruction.
    context.EFlags &= ~kTrapFlag;
    SetThreadContext(thread, &context);
  }
  auto it = processes_.find(pid);
  if (it != processes_.end() && Find(it->second, address)) WriteCode(it->second.handle, address, kInt3);
  return true;
}

bool WideOutputTrap::IsAnsiCopyOfWideCall(DWORD tid, const std::string& ansi) {
  auto call = inWideCall_.find(tid);
  if (call == inWideCall_.end()) return false;
  const bool copy = call->second.ansiCopy == ansi;
  // The record is used up even when the texts differ, so one wide call can account for one ANSI
  // event at most.
  inWideCall_.erase(call);
  return copy;
}

}  // namespace klp::test
