/*
 * Looks up a privilege's id by name and searches the process token's list for it.
 */
#include "TokenPrivilege.h"

#include <windows.h>

#include <vector>

#include "WinHandles.h"

namespace klp::test {

bool PrivilegeEnabled(const wchar_t* name) {
  UniqueHandle token;
  LUID luid{};
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive()) ||
      !LookupPrivilegeValueW(nullptr, name, &luid)) {
    return false;
  }
  DWORD size = 0;
  // This call is expected to fail; it only delivers the buffer size for the next one.
  GetTokenInformation(token.get(), TokenPrivileges, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenPrivileges, buffer.data(), size, &size)) return false;
  const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    const auto& entry = privileges->Privileges[i];
    if (entry.Luid.LowPart == luid.LowPart && entry.Luid.HighPart == luid.HighPart) {
      // A token can hold a privilege that is switched off, so being listed is not enough.
      return (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
  }
  return false;
}

}  // namespace klp::test
