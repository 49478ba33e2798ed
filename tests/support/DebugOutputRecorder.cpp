/*
 * Catches debug output by overwriting the import slots of the program's own module, so that its
 * calls land in RecordW and RecordA, which append to a list under a mutex. The list and the saved
 * addresses are global, so all recorders share them. The constructor empties the list and patches,
 * the destructor puts the addresses back. Calls from other modules bypass the recorder, and
 * recorded strings are not passed on to the system.
 */
#include "DebugOutputRecorder.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "TextCodec.h"

namespace klp::test {
namespace {

std::mutex g_mutex;
std::vector<std::wstring> g_lines;
bool g_active = false;

void WINAPI RecordW(LPCWSTR text) {
  std::lock_guard<std::mutex> hold(g_mutex);
  g_lines.emplace_back(text ? text : L"");
}

void WINAPI RecordA(LPCSTR text) {
  // Converted before locking, so the mutex, which is not recursive, covers only the append.
  std::wstring wide = SystemAnsiToWide(text ? text : "");
  std::lock_guard<std::mutex> hold(g_mutex);
  g_lines.push_back(std::move(wide));
}

// Points the program's import slots of `name` (from any DLL) at `target`,
// returning what they held.
void* PatchImport(const char* name, void* target) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  void* previous = nullptr;
  // The descriptors end at one whose Name is 0. Each has two parallel arrays: entry i of the name
  // table names the function whose address sits in slot i. The loader has overwritten the slots
  // with addresses, so the names are read from the other array. The result is null when the
  // program does not import `name`.
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal holds a number where the others hold the offset of a name.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
      DWORD oldProtect = 0;
      // Import slots can lie in read-only memory, so the page is opened for the write and then
      // given its old protection back.
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &oldProtect);
      previous = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(target);
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), oldProtect, &oldProtect);
    }
  }
  return previous;
}

void* g_originalW = nullptr;
void* g_originalA = nullptr;

}  // namespace

DebugOutputRecorder::DebugOutputRecorder() {
  std::lock_guard<std::mutex> hold(g_mutex);
  g_lines.clear();
  // Patching a second time would save RecordW and RecordA as the originals, and the real functions
  // could not be restored.
  if (!g_active) {
    g_originalW = PatchImport("OutputDebugStringW", reinterpret_cast<void*>(&RecordW));
    g_originalA = PatchImport("OutputDebugStringA", reinterpret_cast<void*>(&RecordA));
    g_active = true;
  }
}

DebugOutputRecorder::~DebugOutputRecorder() {
  // A null original means that the program does not import that variant, so there is nothing to
  // put back.
  if (g_originalW) PatchImport("OutputDebugStringW", g_originalW);
  if (g_originalA) PatchImport("OutputDebugStringA", g_originalA);
  std::lock_guard<std::mutex> hold(g_mutex);
  g_active = false;
}

std::vector<std::wstring> DebugOutputRecorder::Lines() const {
  std::lock_guard<std::mutex> hold(g_mutex);
  // The copy is made under the lock, so a caller can go through it while other threads record.
  return g_lines;
}

void DebugOutputRecorder::Clear() {
  std::lock_guard<std::mutex> hold(g_mutex);
  g_lines.clear();
}

bool DebugOutputRecorder::Contains(const std::wstring& line) const {
  // Lines takes the lock itself; holding it here as well would deadlock.
  const auto lines = Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace klp::test
