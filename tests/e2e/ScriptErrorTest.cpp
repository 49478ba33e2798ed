// Script runtime errors end the installer through the engine's error box:
// the error, the call-stack listing and the request for feedback, then exit
// code 0 with no further event. The test installers run silently, so
// nobody could answer the box: it is written to the trace and the log with
// its answer instead of being shown. The scripts are compiled without debug
// information (luac -s), so every Lua function reports line 0 and source
// "=?", but still the line where it was defined.
#include <windows.h>

#include <gtest/gtest.h>

#include "TestInstallers.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

const wchar_t kCaption[] = L":-( 杯具，脚本执行时发生错误";
const wchar_t kFeedback[] = L"请向我们反馈以上错误信息，以便我们改善产品质量！";

// A listed Lua function of tests/e2e/scripts/errors.lua.
std::wstring ScriptFrame(const std::wstring& name, const char* definition) {
  const int defined = SourceLineOf(L"tests\\e2e\\scripts\\errors.lua", definition);
  return L"--  | " + name + L" : line 0 [=? : line " + std::to_wstring(defined) + L"]\n";
}

TEST(ScriptErrorTest, AnEventThatFailsShowsTheErrorWithItsCallStackAndEndsTheRun) {
  const std::wstring handler = L"-> | unknown : line -1 [=[C] : line -1]\n";
  const std::wstring error = L"--  | error() : line -1 [=[C] : line -1]\n";
  const std::wstring fail = ScriptFrame(L"fail()", "function fail(");
  // Called by the host, so without a name.
  const std::wstring event = ScriptFrame(L"unknown", "function KLPSE_BeforeInstall(");
  const struct {
    const wchar_t* error;  // KLP_TEST_ERROR: how the event fails
    std::wstring message;
    std::wstring listing;
  } cases[] = {
      // Indexing nil: the handler runs in place of the __index metamethod.
      {L"runtime", L"?:0: attempt to index a nil value",
       L"-> | __index() : line -1 [=[C] : line -1]\n" + fail + event},
      {L"table", L"(null)", handler + error + fail + event},
      {L"number", L"42", handler + error + fail + event},
      // Raised two calls below fail(): raiser first, then each caller.
      {L"deep", L"deep failure",
       handler + error + ScriptFrame(L"raise_deep()", "function raise_deep(") +
           ScriptFrame(L"call_deep()", "function call_deep(") + fail + event},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "error: " << testing::PrintToString(std::wstring(c.error)));
    const ScopedEnv failing(L"KLP_TEST_ERROR", c.error);
    const RunResult result = RunTestInstaller(L"error_event");
    ExpectEndedWithZero(result);
    const std::vector<std::wstring> texts = result.Texts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(std::vector<std::wstring>(texts.begin(), texts.begin() + 4),
              Qv({L"config loaded", L"install loaded", L"KLPSE_BeforeInit", L"KLPSE_BeforeInstall"}));
    EXPECT_TRUE(result.boxes.empty());
    const std::vector<AnsweredBox> answered = AnsweredBoxes(result);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].caption, kCaption);
    EXPECT_EQ(answered[0].text, c.message + L"\n      <call stack>\n" + c.listing + kFeedback);
    EXPECT_EQ(answered[0].answer, L"OK");
  }
}

TEST(ScriptErrorTest, AnErrorWhileTheConfigurationRunsEndsTheRunBeforeTheInstallScript) {
  const RunResult result = RunTestInstaller(L"error_in_config");
  ExpectEndedWithZero(result);
  EXPECT_EQ(result.Texts().front(), Qv({L"config loaded"})[0]);
  EXPECT_TRUE(result.boxes.empty());
  const std::vector<AnsweredBox> answered = AnsweredBoxes(result);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].caption, kCaption);
  // The configuration's main chunk, defined at line 0.
  EXPECT_EQ(answered[0].text,
            std::wstring(L"configuration failure\n      <call stack>\n") + L"-> | unknown : line -1 [=[C] : line -1]\n" +
                L"--  | error() : line -1 [=[C] : line -1]\n" + L"--  | unknown : line 0 [=? : line 0]\n" + kFeedback);
}

}  // namespace
}  // namespace klp::test
