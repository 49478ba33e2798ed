// Move-only owners for Windows handles: every handle the host opens has one
// owner (UniqueResource) that closes it on every path, and COM interfaces and
// COM's task memory are released the same way.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <winsvc.h>

#include <utility>

#include "UniqueResource.h"

namespace klp {

struct HandleTraits {  // handles where null means none (processes, threads, tokens, mutexes)
  static HANDLE Invalid() { return nullptr; }
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE h) { return CloseHandle(h) != FALSE; }
};
struct FileHandleTraits : HandleTraits {  // CreateFile, snapshots: INVALID_HANDLE_VALUE means none
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
};
struct FindHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(HANDLE h) { FindClose(h); }
};
using UniqueHandle = UniqueResource<HANDLE, HandleTraits>;
using UniqueFileHandle = UniqueResource<HANDLE, FileHandleTraits>;
using UniqueFindHandle = UniqueResource<HANDLE, FindHandleTraits>;
using UniqueRegKey = UniqueResource<HKEY, NullHandleTraits<HKEY, RegCloseKey>>;
using UniqueModule = UniqueResource<HMODULE, NullHandleTraits<HMODULE, FreeLibrary>>;
using UniqueServiceHandle = UniqueResource<SC_HANDLE, NullHandleTraits<SC_HANDLE, CloseServiceHandle>>;
using UniqueLocalMemory = UniqueResource<HLOCAL, NullHandleTraits<HLOCAL, LocalFree>>;
// LoadResource: a no-op to free on Win32, kept paired all the same.
using UniqueLoadedResource = UniqueResource<HGLOBAL, NullHandleTraits<HGLOBAL, FreeResource>>;
// Memory a COM method hands over to its caller (a shell item's name).
using UniqueCoTaskText = UniqueResource<wchar_t*, NullHandleTraits<wchar_t*, CoTaskMemFree>>;
// Fonts, brushes, bitmaps: every GDI object goes back through DeleteObject,
// which must not see one still selected into a DC (the kit's SelectGuard
// undoes the selection first).
using UniqueFont = UniqueResource<HFONT, NullHandleTraits<HFONT, DeleteObject>>;
using UniqueBrush = UniqueResource<HBRUSH, NullHandleTraits<HBRUSH, DeleteObject>>;
using UniqueBitmap = UniqueResource<HBITMAP, NullHandleTraits<HBITMAP, DeleteObject>>;
// Icons the program made (CreateIconFromResourceEx), not shared ones from LoadIcon.
using UniqueIcon = UniqueResource<HICON, NullHandleTraits<HICON, DestroyIcon>>;

// A COM interface pointer that releases what it holds.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Adopts a reference that a function returned rather than handed out
  // through an out parameter (SHCreateMemStream).
  explicit ComPtr(T* owned) : ptr_(owned) {}
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ~ComPtr() { reset(); }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  void reset() {
    if (ptr_) ptr_->Release();
    ptr_ = nullptr;
  }
  T** receive() {
    reset();
    return &ptr_;
  }
  void** receiveVoid() { return reinterpret_cast<void**>(receive()); }

 private:
  T* ptr_ = nullptr;
};

// COM initialised for the lifetime of the object (CoInitialize / OleInitialize),
// undone only when it was done.
template <HRESULT(WINAPI* Initialize)(LPVOID), void(WINAPI* Uninitialize)()>
class ScopedComInitialization {
 public:
  ScopedComInitialization() : hr_(Initialize(nullptr)) {}
  ~ScopedComInitialization() {
    if (SUCCEEDED(hr_)) Uninitialize();
  }
  ScopedComInitialization(const ScopedComInitialization&) = delete;
  ScopedComInitialization& operator=(const ScopedComInitialization&) = delete;

 private:
  HRESULT hr_;
};
using ScopedCoInitialize = ScopedComInitialization<CoInitialize, CoUninitialize>;
using ScopedOleInitialize = ScopedComInitialization<OleInitialize, OleUninitialize>;

}  // namespace klp
