// The one owner of a handle, for any kind of handle: move-only, closes what
// it holds on every path. Portable (no system header), so the parsers that
// also build natively own their library handles the same way; the system's
// handle kinds have their traits in WinHandles.h.
#pragma once

#include <utility>

namespace klp {

// `Traits` gives Invalid() (the empty value), IsValid(value) and
// Close(value); Close may return whether the close succeeded.
template <typename T, typename Traits>
class UniqueResource {
 public:
  UniqueResource() = default;
  explicit UniqueResource(T value) : value_(value) {}
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueResource() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return Traits::IsValid(value_); }
  T release() { return std::exchange(value_, Traits::Invalid()); }
  void reset(T value = Traits::Invalid()) {
    if (Traits::IsValid(value_)) Traits::Close(value_);
    value_ = value;
  }
  // Closes now and says whether the system accepted it: closing a file can
  // fail when a write is still pending. For traits whose Close tells.
  bool close() { return Traits::IsValid(value_) && Traits::Close(release()); }
  // For APIs that return the handle through an out parameter.
  T* receive() {
    reset();
    return &value_;
  }

 private:
  T value_ = Traits::Invalid();
};

// Traits for a handle kind whose empty value is null and whose closing
// function is `close`: a library's C handles need no more.
template <typename T, auto close>
struct NullHandleTraits {
  static T Invalid() { return nullptr; }
  static bool IsValid(T h) { return h != nullptr; }
  static void Close(T h) { close(h); }
};

}  // namespace klp
