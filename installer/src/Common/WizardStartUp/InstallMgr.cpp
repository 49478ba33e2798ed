/*
 * Raises script events one at a time under a lock that its holder can take again.
 */
#include "InstallMgr.h"

#include "KLPScriptEngine.h"

namespace klp {

CInstallMgr& CInstallMgr::Instance() {
  static CInstallMgr instance;
  return instance;
}

void CInstallMgr::Call(const char* event) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  KLPScriptEngine::Instance().CallFunction(event);
}

}  // namespace klp
