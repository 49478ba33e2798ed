// Reads the test process's own token.
#pragma once

namespace klp::test {

// True when the token holds the privilege and it is enabled.
bool PrivilegeEnabled(const wchar_t* name);

}  // namespace klp::test
