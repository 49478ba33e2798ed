#include "ModuleResource.h"

namespace klp {

bool ModuleResource::Load(const std::wstring& type, const ResourceName& name) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, name.get(), type.c_str());
  if (!found) return false;
  loaded_.reset(LoadResource(module, found));
  if (!loaded_) return false;
  data_ = LockResource(loaded_.get());
  size_ = SizeofResource(module, found);
  return data_ != nullptr;
}

}  // namespace klp
