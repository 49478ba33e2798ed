/*
 * Opens the service manager and the named service, issues a start or stop only when the current
 * state calls for it, and then polls until the wanted state shows or the time runs out. The
 * handles close themselves on every return path.
 */
#include "ServiceCommand.h"

#include <algorithm>

#include "DebugOutput.h"
#include "WinHandles.h"

namespace klp {
namespace {

// Keeps a service that reports no wait hint from being polled without pause.
constexpr DWORD kMinimumPauseMs = 50;

bool ReportIncomplete() {
  DebugLine(L"Unknow Error in fun:%s\r\n", L"Lua_SCM");
  KLP_REPORT_PLAIN();
  return false;
}

// Polls the status, pausing for the service's wait hint each time, until the
// state is reached or the limit has passed.
bool WaitForState(SC_HANDLE service, DWORD state, DWORD waitLimitMs) {
  // The 64-bit tick count does not wrap in practice, so the deadline can be compared directly.
  const ULONGLONG deadline = GetTickCount64() + waitLimitMs;
  for (;;) {
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service, &status)) return ReportIncomplete();
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG remaining = now < deadline ? deadline - now : 0;
    // A hint of 0 pauses 50 ms; a hint of 30000 with 2000 ms remaining pauses only 2000, so a long
    // hint cannot overrun the limit.
    Sleep(static_cast<DWORD>(std::min<ULONGLONG>(std::max(status.dwWaitHint, kMinimumPauseMs), remaining)));
    if (status.dwCurrentState == state) return true;
    if (GetTickCount64() >= deadline) {
      SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
      return ReportIncomplete();
    }
  }
}

}  // namespace

bool RunServiceCommand(const std::wstring& name, const std::wstring& command, DWORD waitLimitMs) {
  UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, GENERIC_EXECUTE));
  if (!manager) {
    KLP_REPORT_FAILURE(L"OpenSCManager failed!");
    return false;
  }
  UniqueServiceHandle service(
      OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP));
  if (!service) {
    if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) return true;  // nothing to start or stop
    KLP_REPORT_FAILURE(L"OpenService failed!");
    return false;
  }
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service.get(), &status)) {
    KLP_REPORT_FAILURE(L"QueryServiceStatus failed!");
    return false;
  }
  if (lstrcmpiW(command.c_str(), L"start") == 0) {
    // Only a stopped service is started. One that is already running or still starting goes
    // straight to the wait, as a start request would fail for it.
    if (status.dwCurrentState == SERVICE_STOPPED && !StartServiceW(service.get(), 0, nullptr)) {
      KLP_REPORT_FAILURE(L"StartService failed!");
      return false;
    }
    return WaitForState(service.get(), SERVICE_RUNNING, waitLimitMs);
  }
  if (lstrcmpiW(command.c_str(), L"stop") == 0) {
    // A service that is already stopping gets no second stop request, only the wait.
    if (status.dwCurrentState == SERVICE_RUNNING && !ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) {
      KLP_REPORT_FAILURE(L"StopService failed!");
      return false;
    }
    return WaitForState(service.get(), SERVICE_STOPPED, waitLimitMs);
  }
  return ReportIncomplete();
}

}  // namespace klp
