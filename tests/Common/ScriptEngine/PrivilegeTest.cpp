// Lua_EnablePrivilege on the test process's own token.
#include <windows.h>

#include <gtest/gtest.h>

#include "DebugOutputRecorder.h"
#include "ScriptRun.h"
#include "TokenPrivilege.h"

namespace klp::test {
namespace {

// The rows share one process token and run in order, each asking for the opposite of the row
// before it. From the second row on, a call that did nothing would therefore leave the wrong state
// and fail. The last row leaves the privilege enabled in the test process.
TEST(EnablePrivilegeTest, SetsThePrivilegeNamedByTheLastTwoArguments) {
  struct Case {
    const char* call;
    bool enabled;
  } cases[] = {
      {"return Lua_EnablePrivilege('SeShutdownPrivilege', true)", true},
      {"return Lua_EnablePrivilege('SeShutdownPrivilege', false)", false},
      {"return Lua_EnablePrivilege('SeShutdownPrivilege', 0)", true},  // 0 is true to Lua
      {"return Lua_EnablePrivilege('SeShutdownPrivilege', nil)", false},
      {"return Lua_EnablePrivilege('ignored', 'SeShutdownPrivilege', 'yes')", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // The result tells whether the change worked, not the new state, so it is true for the
    // disabling rows too.
    EXPECT_TRUE(RunForBoolean(c.call));
    EXPECT_EQ(PrivilegeEnabled(L"SeShutdownPrivilege"), c.enabled);
  }
}

TEST(EnablePrivilegeTest, UnknownPrivilegeIsFalseWithItsTriplet) {
  DebugOutputRecorder debug;
  EXPECT_FALSE(RunForBoolean("return Lua_EnablePrivilege('SeNoSuchPrivilege', true)"));
  const auto lines = debug.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], L"qv LookupPrivilegeValue failed!qv file:installer/src/Common/ScriptEngine/KLPProcessToolHelp.cpp\r\n");
  // The line number is matched by its prefix alone, so edits that move the call do not break this
  // test.
  EXPECT_EQ(lines[1].rfind(L"qv LookupPrivilegeValue failed!qv line:", 0), 0u);
  EXPECT_EQ(lines[2], L"qv LookupPrivilegeValue failed!qv err:" + std::to_wstring(ERROR_NO_SUCH_PRIVILEGE) + L"\r\n");
}

}  // namespace
}  // namespace klp::test
