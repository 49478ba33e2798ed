/*
 * Finds, loads, locks and measures a resource in that order, each step using a handle from an
 * earlier one, and stops at the first failure.
 */
#include "ModuleResource.h"

namespace klp {

bool ModuleResource::Load(const std::wstring& type, const ResourceName& name, HMODULE module) {
  if (!module) module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, name.get(), type.c_str());
  if (found) loaded_.reset(LoadResource(module, found));
  // A missing resource and a failed load count as the same failure.
  if (!found || !loaded_) {
    failure_ = Failure::kNotLoaded;
    return false;
  }
  data_ = LockResource(loaded_.get());
  if (!data_) {
    failure_ = Failure::kNotLocked;
    return false;
  }
  size_ = SizeofResource(module, found);
  failure_ = Failure::kNone;
  return true;
}

}  // namespace klp
