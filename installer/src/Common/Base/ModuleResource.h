// A resource of the program's own module, found, loaded and locked. Its bytes
// are the loaded image itself: they are read in place and never written, and
// they stay valid while the module is loaded.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "WinHandles.h"

namespace klp {

// A resource name: a 16-bit identifier or a text (compared without case).
struct ResourceName {
  bool numeric = false;
  WORD id = 0;
  std::wstring text;

  const wchar_t* get() const { return numeric ? MAKEINTRESOURCEW(id) : text.c_str(); }
};

class ModuleResource {
 public:
  // FindResourceW, LoadResource, LockResource and SizeofResource on the
  // program's module; false when the resource is not there or not loaded.
  bool Load(const std::wstring& type, const ResourceName& name);

  const void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  UniqueLoadedResource loaded_;
  const void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace klp
