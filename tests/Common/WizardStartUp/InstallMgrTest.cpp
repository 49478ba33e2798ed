#include "InstallMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "KLPScriptEngine.h"

namespace klp {
namespace {

// Each event notes its entry, spins a while, and notes its exit. Run from
// two threads at once, the notes must come in pairs, never interleaved.
TEST(InstallMgrTest, EventsFromTwoThreadsNeverInterleave) {
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  const std::string chunk = R"(
    trace = {}
    local function slow(name)
      trace[#trace + 1] = name .. '+'
      local x = 0
      for i = 1, 3000000 do x = x + i end
      trace[#trace + 1] = name .. '-'
    end
    function KLPSE_OnInstall() slow('on') end
    function KLPSE_AfterComplete() slow('after') end
  )";
  ASSERT_TRUE(engine.DoBuffer(chunk.data(), chunk.size(), "events"));

  CInstallMgr& events = CInstallMgr::Instance();
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) events.KLPSE_OnInstall();
  });
  for (int i = 0; i < 3; ++i) events.KLPSE_AfterComplete();
  worker.join();

  const std::string check = R"(
    assert(#trace == 12)
    for i = 1, #trace, 2 do
      local a, b = trace[i], trace[i + 1]
      assert(a:sub(-1) == '+' and b == a:sub(1, -2) .. '-', 'interleaved at ' .. i)
    end
    checked = true
  )";
  ASSERT_TRUE(engine.DoBuffer(check.data(), check.size(), "check"));
  EXPECT_TRUE(engine.GetGlobalBool("checked"));
}

}  // namespace
}  // namespace klp
