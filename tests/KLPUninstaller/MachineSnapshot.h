// The machine as a round trip compares it: every file under C:\ (path, size,
// and for files outside the Windows folder a checksum of the content) and
// every key and value of HKLM and HKCU, one text line each.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace klp::test {

struct MachineSnapshot {
  std::set<std::wstring> lines;
};

MachineSnapshot TakeSnapshot();

// A change the round trip accepts, with the reason it is there.
struct AllowedChange {
  const wchar_t* pattern;  // "*" matches any run of characters; case is ignored
  const char* reason;
};

// Lines in one snapshot and not in the other ("+ " added, "- " removed),
// except those that an allowed pattern matches.
std::vector<std::wstring> Differences(const MachineSnapshot& before, const MachineSnapshot& after,
                                      const std::vector<AllowedChange>& allowed);

bool MatchesPattern(const std::wstring& text, const std::wstring& pattern);

}  // namespace klp::test
