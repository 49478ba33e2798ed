// Switches to the old product icon when the installer's own Authenticode
// signature is at least global_old_icon_day days old.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace klp {

void CheckPackageAge();

// The signing time of a signed file: an authenticated signing-time attribute,
// else an RFC 3161 time stamp, else one found in a nested signature.
std::optional<ULONGLONG> SigningTimeOfFile(const wchar_t* path);
// Old when now is past the signing time by at least `days` days.
bool IsPackageOld(ULONGLONG signingTime, ULONGLONG now, int32_t days);

}  // namespace klp
