// The host's trace helpers: what each writes, word for word, since log
// readers and the tests of every other part match these lines.
#include "DebugOutput.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DebugOutputRecorder.h"

namespace klp {
namespace {

using Lines = std::vector<std::wstring>;

// Each row calls one helper while a recorder collects what it writes. An entry of lines is one
// recorded output, so a failure triplet must arrive as three separate outputs, in order. The COM
// row takes its code from the HRESULT passed in, E_ACCESSDENIED, shown as 0x80070005.
TEST(DebugOutputTest, EachHelperWritesItsLinesAndKeepsTheCallersError) {
  const struct {
    const char* what;
    std::function<void()> write;
    Lines lines;
  } cases[] = {
      {"prefixed line", [] { DebugLine(L"Fun:%s %d\r\n", L"Lua_X", 7); }, {L"qv Fun:Lua_X 7\r\n"}},
      {"plain line", [] { DebugText(L"if (nullptr == pfn)"); }, {L"if (nullptr == pfn)"}},
      {"ANSI line", [] { DebugTextAnsi("Download false [%d] [%s]", -1, "C:\\x"); }, {L"Download false [-1] [C:\\x]"}},
      {"failure triplet", [] { ::klp::DebugFailure(L"Open failed!", "a/b.cpp", 12); },
       {L"qv Open failed!qv file:a/b.cpp\r\n", L"qv Open failed!qv line:12\r\n", L"qv Open failed!qv err:5\r\n"}},
      {"COM failure triplet, HRESULT in hex", [] { ::klp::DebugComFailure(L"", E_ACCESSDENIED, "c.cpp", 3); },
       {L"qv qv file:c.cpp\r\n", L"qv qv line:3\r\n", L"qv qv err:0x80070005\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::DebugOutputRecorder recorder;
    // Set after the recorder is built, so that building it cannot disturb the value.
    // ERROR_ACCESS_DENIED is 5, which the plain failure triplet prints as err:5.
    SetLastError(ERROR_ACCESS_DENIED);
    c.write();
    // Read straight after the call, before other calls can change the thread's last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(recorder.Lines(), c.lines);
  }
}

TEST(DebugOutputTest, LongMessagesAreCutToOneLine) {
  test::DebugOutputRecorder recorder;
  const std::wstring wide(5000, L'w');
  DebugLine(L"%s", wide.c_str());
  DebugText(L"%s", wide.c_str());
  DebugTextAnsi("%s", std::string(5000, 'a').c_str());
  const Lines lines = recorder.Lines();
  ASSERT_EQ(lines.size(), 3u);
  // The prefix counts towards the limit: 3 characters of "qv " and 1020 of text make the same 1023
  // as the unprefixed lines.
  EXPECT_EQ(lines[0], L"qv " + std::wstring(1020, L'w'));
  EXPECT_EQ(lines[1], std::wstring(1023, L'w'));
  EXPECT_EQ(lines[2], std::wstring(1023, L'a'));
}

}  // namespace
}  // namespace klp
