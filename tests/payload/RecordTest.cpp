#include "Record.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

#include "StandIn.h"

namespace klp::test {
namespace {

struct LineCase {
  const char* name;
  std::function<void(RecordLine*)> add;
  const char* expected;
};

TEST(RecordTest, LineHoldsQuotedArgumentsResultAndFields) {
  // Expected texts in raw literals hold real backslashes, so a control byte must appear as the
  // four characters \x01. Escaping works byte by byte: in "\xff\xc3(" the C3 opens a two-byte
  // sequence that the bracket cannot complete, so C3 is escaped and the bracket is kept.
  const LineCase cases[] = {
      {"plain text", [](RecordLine* l) { RecordText(l, "plain"); }, R"(m f("plain"))"},
      {"quote and backslash", [](RecordLine* l) { RecordText(l, R"(C:\dir "x")"); }, R"(m f("C:\\dir \"x\""))"},
      {"line breaks stay on the line", [](RecordLine* l) { RecordText(l, "a\r\nb\tc\x01\x7f"); },
       R"(m f("a\r\nb\tc\x01\x7f"))"},
      {"UTF-8 kept", [](RecordLine* l) { RecordText(l, "\xe9\x9d\x92\xe7\xa6\xbe \xf0\x9f\x98\x80"); },
       "m f(\"\xe9\x9d\x92\xe7\xa6\xbe \xf0\x9f\x98\x80\")"},
      {"stray bytes escaped", [](RecordLine* l) { RecordText(l, "\xff\xc3("); }, R"(m f("\xff\xc3("))"},
      {"overlong form escaped", [](RecordLine* l) { RecordText(l, "\xc0\xaf"); }, R"(m f("\xc0\xaf"))"},
      {"surrogate escaped", [](RecordLine* l) { RecordText(l, "\xed\xa0\x80"); }, R"(m f("\xed\xa0\x80"))"},
      {"cut sequence escaped", [](RecordLine* l) { RecordText(l, "a\xe9\x9d"); }, R"(m f("a\xe9\x9d"))"},
      {"null text", [](RecordLine* l) { RecordText(l, nullptr); }, "m f(null)"},
      {"wide text as UTF-8", [](RecordLine* l) { RecordWide(l, L"\u9752\u79be \"q\""); },
       "m f(\"\xe9\x9d\x92\xe7\xa6\xbe \\\"q\\\"\")"},
      {"null wide text", [](RecordLine* l) { RecordWide(l, nullptr); }, "m f(null)"},
      {"numbers and pointers",
       [](RecordLine* l) {
         RecordInt(l, -5);
         RecordInt(l, 2147483647);
         RecordPointer(l, nullptr);
         // An address changes from run to run, so the log only tells null from not null.
         RecordPointer(l, l);
       },
       "m f(-5, 2147483647, null, ptr)"},
      {"result and fields",
       [](RecordLine* l) {
         RecordResult(l, 1);
         RecordField(l, "cwd", L"C:\\x");
         RecordFieldInt(l, "hr", -2147024894);
       },
       R"(m f() -> 1 cwd="C:\\x" hr=-2147024894)"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new log for each case, so its content can be compared with a single line.
    StandInLog log;
    RecordLine line;
    RecordBegin(&line, "m", "f");
    c.add(&line);
    ASSERT_TRUE(RecordWrite(&line));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.expected});
  }
}

TEST(RecordTest, LogIsTheEnvironmentsFileElseTheMachineDefault) {
  const std::wstring defaultLog = DefaultLogPath();
  // Writing appends, so lines left in the default file by an earlier run would break the exact
  // comparison below.
  DeleteFileW(defaultLog.c_str());
  TempDir dir;
  // Neither folder exists yet, so the write has to create both before it can open the file.
  const std::wstring nested = dir / L"not\\yet\\calls.log";
  {
    ScopedEnv env(L"CORVO_STANDIN_LOG", nested.c_str());
    RecordLine line;
    RecordBegin(&line, "m", "here");
    EXPECT_TRUE(RecordWrite(&line));
  }
  {
    ScopedEnv env(L"CORVO_STANDIN_LOG", L"");
    RecordLine line;
    RecordBegin(&line, "m", "default");
    EXPECT_TRUE(RecordWrite(&line));
  }
  EXPECT_EQ(ReadLines(nested), std::vector<std::string>{"m here()"});
  EXPECT_EQ(ReadLines(defaultLog), std::vector<std::string>{"m default()"});
  // The default log is shared by the whole machine, so the test's line must not stay behind.
  DeleteFileW(defaultLog.c_str());
}

// Threads of this process and programs of the payload append at the same
// time; every line must arrive whole.
TEST(RecordTest, ConcurrentWritersNeverSplitALine) {
  StandInLog log;
  // Makes 8 * 500 + 4 = 4004 lines. The long filler gives each thread's line more than a thousand
  // characters, which makes a split more likely to show.
  const int threads = 8, linesEach = 500, programs = 4;
  const std::string filler(1000, 'x');
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t) {
    // The thread number is captured by value, because the loop variable changes while the thread
    // runs.
    writers.emplace_back([&, t] {
      for (int i = 0; i < linesEach; ++i) {
        RecordLine line;
        RecordBegin(&line, "m", "w");
        RecordInt(&line, t);
        RecordText(&line, filler.c_str());
        // The result is not looked at here; a line that fails to be written shows up as a wrong
        // count below.
        RecordWrite(&line);
      }
    });
  }
  for (int p = 0; p < programs; ++p) {
    writers.emplace_back([&, p] {
      RunAndWait(PayloadDir() + L"\\CorvoLiveup.exe", std::to_wstring(p), PayloadDir());
    });
  }
  for (std::thread& writer : writers) writer.join();

  // The order of lines from parallel writers is open, so only the count of each distinct text is
  // compared: 8 thread lines seen 500 times each and 4 program lines seen once. A torn line would
  // add a text that is not expected.
  std::map<std::string, int> seen;
  for (const std::string& line : log.Lines()) ++seen[line];
  std::map<std::string, int> expected;
  for (int t = 0; t < threads; ++t) expected["m w(" + std::to_string(t) + ", \"" + filler + "\")"] = linesEach;
  for (int p = 0; p < programs; ++p)
    expected["CorvoLiveup.exe main(\"" + std::to_string(p) + "\") cwd=" + RecordedText(PayloadDir())] = 1;
  EXPECT_TRUE(seen == expected) << "the log holds " << seen.size() << " distinct lines";
}

TEST(RecordTest, FailSwitchNamesWholeFunctionNames) {
  // The setting is a list parted by commas, semicolons or spaces, and empty items do no harm. A
  // name must match an item in full: neither the shorter "stat" nor the longer "stat_init_x" makes
  // stat_init fail.
  struct Case {
    const wchar_t* setting;
    const char* function;
    bool fails;
  } cases[] = {
      {nullptr, "stat_init", false},
      {L"stat_init", "stat_init", true},
      {L"stat_http_post, SendPostHttp", "SendPostHttp", true},
      {L";stat_http_post;", "stat_http_post", true},
      {L"stat_init_x", "stat_init", false},
      {L"stat", "stat_init", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? WideToUtf8(c.setting) : "unset");
    ScopedEnv env(L"CORVO_STANDIN_FAIL", c.setting);
    EXPECT_EQ(RecordShouldFail(c.function) != 0, c.fails);
  }
}

}  // namespace
}  // namespace klp::test
