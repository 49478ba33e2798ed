// Starting or stopping a service by name, then waiting until it gets there.
#pragma once

#include <windows.h>

#include <string>

namespace klp {

// A service that never reaches the state asked for (one that stops again
// while starting, say) must not hold the install forever.
constexpr DWORD kServiceWaitLimitMs = 60000;

// command is "start" or "stop", in any case. True when the service is not
// installed or has reached the state within waitLimitMs; otherwise false,
// with debug lines.
bool RunServiceCommand(const std::wstring& name, const std::wstring& command, DWORD waitLimitMs);

}  // namespace klp
