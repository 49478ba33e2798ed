// The statistics library, loaded and called as the install script's report
// does: every export looked up by its plain name, called in the script's
// order with the script's kinds of arguments.
#include <gtest/gtest.h>

#include "StandIn.h"

namespace klp::test {
namespace {

using IntFn = int(WINAPI*)(int);
using InitFn = BOOL(WINAPI*)();
using AddrFn = int(WINAPI*)(const char*, int);
using VersionFn = int(WINAPI*)(int, int, int, int);
using PostFn = int(WINAPI*)(const char*, void*, int, BOOL);

// The library sits in a subfolder named after the version, not beside the programs. The base class
// frees it at the end of the scope, so each test works with its own load.
class Substat : public LoadedLibrary {
 public:
  Substat() : LoadedLibrary(PayloadDir() + L"\\" STANDIN_VERSION "\\substat.dll") {}
};

// The host name as the script passes it: a plain script string, UTF-8.
const char kHost[] = "\xe7\xbb\x9f\xe8\xae\xa1.example";

TEST(SubstatTest, RecordsTheReportCallsInOrderWithTheResultsTheScriptReliesOn) {
  // Declared before the library, so the log variable is set when the DLL loads, and the DLL is
  // unloaded before the log's folder goes.
  StandInLog log;
  Substat lib;
  ASSERT_TRUE(lib.loaded());
  const char* names[] = {"stat_level",   "stat_init",    "stat_install_addr", "stat_unionid", "stat_appid",
                         "stat_version_ex", "stat_install", "stat_http_post",    "stat_close"};
  // Looks up the whole set first, without stopping at the first gap, so one run names each export
  // that is missing.
  for (const char* name : names) EXPECT_NE(lib.Get<FARPROC>(name), nullptr) << name;
  // EXPECT_NE does not end the test, and calling a missing export below would jump through a null
  // pointer.
  if (HasFailure()) return;

  lib.Get<IntFn>("stat_level")(2);
  EXPECT_TRUE(lib.Get<InitFn>("stat_init")());
  lib.Get<AddrFn>("stat_install_addr")(kHost, 8100);
  lib.Get<IntFn>("stat_unionid")(1731);
  lib.Get<IntFn>("stat_appid")(96);
  lib.Get<VersionFn>("stat_version_ex")(7, 0, 6, 18);
  lib.Get<IntFn>("stat_install")(3);
  EXPECT_EQ(lib.Get<PostFn>("stat_http_post")("http://stat.example/api/InstallStat", nullptr, 0, TRUE), 1);
  lib.Get<IntFn>("stat_close")(50);

  // Arguments are recorded by kind: strings in quotes with their UTF-8 bytes unchanged, the null
  // pointer as null, and TRUE as 1.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "substat.dll stat_level(2) -> 0",
                             "substat.dll stat_init() -> 1",
                             "substat.dll stat_install_addr(\"" + std::string(kHost) + "\", 8100) -> 0",
                             "substat.dll stat_unionid(1731) -> 0",
                             "substat.dll stat_appid(96) -> 0",
                             "substat.dll stat_version_ex(7, 0, 6, 18) -> 0",
                             "substat.dll stat_install(3) -> 0",
                             R"(substat.dll stat_http_post("http://stat.example/api/InstallStat", null, 0, 1) -> 1)",
                             "substat.dll stat_close(50) -> 0",
                         }));
}

TEST(SubstatTest, FailSwitchMakesInitOrPostReportFailure) {
  // Each row makes one export fail and expects the other to succeed still. With stat_init failing,
  // for instance, init gives 0 while the post gives 1, so a failed init does not block the post.
  const struct {
    const wchar_t* failing;
    BOOL init;
    int post;
  } cases[] = {
      {L"stat_init", FALSE, 1},
      {L"stat_http_post", TRUE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.failing));
    StandInLog log;
    // Set before the library loads and restored at the end of each round, so the second case does
    // not inherit the first one's switch.
    ScopedEnv fail(L"CORVO_STANDIN_FAIL", c.failing);
    Substat lib;
    ASSERT_TRUE(lib.loaded());
    EXPECT_EQ(lib.Get<InitFn>("stat_init")(), c.init);
    EXPECT_EQ(lib.Get<PostFn>("stat_http_post")("u", nullptr, 0, TRUE), c.post);
    // BOOL is an int, so std::to_string gives 0 or 1 here, just as the log writes it.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "substat.dll stat_init() -> " + std::to_string(c.init),
                               R"(substat.dll stat_http_post("u", null, 0, 1) -> )" + std::to_string(c.post),
                           }));
  }
}

}  // namespace
}  // namespace klp::test
