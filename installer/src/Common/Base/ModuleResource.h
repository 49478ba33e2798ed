// A resource of the program's own module, found, loaded and locked. Its bytes
// are the loaded image itself: they are read in place and never written, and
// they stay valid while the module is loaded.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <utility>

#include "WinHandles.h"

namespace klp {

// A resource name: a 16-bit identifier or a text (compared without case).
struct ResourceName {
  bool numeric = false;
  WORD id = 0;
  std::wstring text;

  static ResourceName Id(WORD id) { return {true, id, {}}; }
  static ResourceName Text(std::wstring text) { return {false, 0, std::move(text)}; }

  const wchar_t* get() const { return numeric ? MAKEINTRESOURCEW(id) : text.c_str(); }
};

class ModuleResource {
 public:
  // Where a load stopped: callers trace the step that failed.
  enum class Failure { kNone, kNotLoaded, kNotLocked };

  // FindResourceW, LoadResource, LockResource and SizeofResource on
  // `module` (null: the program's own); false when the resource is not
  // there, not loaded or not locked, with the system's error left as the
  // failed call set it. An empty resource loads, with size() 0.
  bool Load(const std::wstring& type, const ResourceName& name, HMODULE module = nullptr);

  const void* data() const { return data_; }
  size_t size() const { return size_; }
  Failure failure() const { return failure_; }

 private:
  UniqueLoadedResource loaded_;
  const void* data_ = nullptr;
  size_t size_ = 0;
  Failure failure_ = Failure::kNone;
};

}  // namespace klp
