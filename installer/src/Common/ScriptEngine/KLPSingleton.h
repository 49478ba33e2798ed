// Process-wide single instances of stateless service objects, created on
// first use and flagged (not freed) at process exit.
#pragma once

#include <cassert>

namespace klp {

template <typename T>
class KLPSingletonWrapper : public T {
 public:
  static T& Instance() {
    static KLPSingletonWrapper<T> instance;
    assert(!m_bIsDestroyed && "! KLPSingletonWrapper< T >::m_bIsDestroyed");
    return instance;
  }

 private:
  KLPSingletonWrapper() = default;
  ~KLPSingletonWrapper() { m_bIsDestroyed = true; }
  static inline bool m_bIsDestroyed = false;
};

}  // namespace klp
