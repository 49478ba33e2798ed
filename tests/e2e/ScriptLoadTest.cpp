// Scripts that cannot be loaded from the installer's resources: the engine's
// trace lines say why, the start-up names the script, and the installer ends
// with exit code 0 before any event.
#include <windows.h>

#include <gtest/gtest.h>

#include "TestInstallers.h"

namespace klp::test {
namespace {

TEST(ScriptLoadTest, AScriptThatDoesNotLoadEndsTheRunBeforeAnyEvent) {
  const int reportLine =
      SourceLineOf(L"installer\\src\\Common\\ScriptEngine\\KLPScriptEngine.cpp", "KLP_REPORT_PLAIN();");
  ASSERT_GT(reportLine, 0);
  const struct {
    const wchar_t* installer;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"config_syntax_error",
       {L"qv [string \"GLOBAL_VAR.LUAC\"]:1: unexpected symbol near '='\r\n", L"qv luaL_loadbuffer failed!\r\n",
        L"qv DoResLua failed, GLOBAL_VAR.LUAC"}},
      {L"config_truncated",
       {L"qv GLOBAL_VAR.LUAC: truncated precompiled chunk\r\n", L"qv luaL_loadbuffer failed!\r\n",
        L"qv DoResLua failed, GLOBAL_VAR.LUAC"}},
      {L"config_empty", {L"qv ResSize == 0\r\n", L"qv DoResLua failed, GLOBAL_VAR.LUAC"}},
      // The message line, then the bare tails (each behind its own prefix).
      {L"install_missing",
       {L"qv config loaded", L"qv LoadResource failed. Type : LUA ID : INSTSCRIPT.LUAC\r\n",
        L"qv qv file:installer/src/Common/ScriptEngine/KLPScriptEngine.cpp\r\n",
        L"qv qv line:" + std::to_wstring(reportLine) + L"\r\n",
        L"qv qv err:" + std::to_wstring(ERROR_RESOURCE_NAME_NOT_FOUND) + L"\r\n",
        L"qv DoResLua failed, INSTSCRIPT.LUAC"}},
  };
  for (const auto& c : cases) ExpectRunWithoutBox(c.installer, c.lines);
}

}  // namespace
}  // namespace klp::test
