// Lua_ExitWindows, alone in a test program so that the session it ends is a
// throw-away prefix of its own. Wine answers ExitWindowsEx by starting
// "wineboot --end-session --shutdown", which asks the windows of the session
// to close and ends nothing by force; the test outlives it.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include "ScriptRun.h"
#include "TokenPrivilege.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

// Waits until no process of that name is left.
bool WaitUntilGone(const wchar_t* name, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    bool found = false;
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
      found = found || lstrcmpiW(entry.szExeFile, name) == 0;
    }
    if (!found) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(100);
  }
}

TEST(ExitWindowsTest, ReturnsWhatTheSystemAnswersWithTheShutdownPrivilegeEnabled) {
  ASSERT_FALSE(PrivilegeEnabled(L"SeShutdownPrivilege"));
  EXPECT_TRUE(RunForBoolean("return Lua_ExitWindows(0, 0x00040000)"));  // log off, reason: planned
  EXPECT_TRUE(PrivilegeEnabled(L"SeShutdownPrivilege"));
  EXPECT_TRUE(WaitUntilGone(L"wineboot.exe", 30000));
}

}  // namespace
}  // namespace klp::test
