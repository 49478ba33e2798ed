/*
 * Runs Lua chunks in the engine and reads the globals they set through the host's getters. The
 * setters are tested the other way round, with Lua asserting the values. The tests share one
 * engine instance, so a global outlives the test that set it; the prefixes g_, s_ and x_ keep them
 * apart.
 */
#include "KLPScriptEngine.h"

#include <gtest/gtest.h>
#include <lua.h>

#include <string>

namespace klp {
namespace {

class EngineGlobalsTest : public ::testing::Test {
 protected:
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  void Run(const std::string& chunk) { ASSERT_TRUE(engine.DoBuffer(chunk.data(), chunk.size(), "test")); }
};

TEST_F(EngineGlobalsTest, ReadsEachTypeAsTheHostSeesIt) {
  Run("g_n = 96 g_zero = 0 g_empty = '' g_str12 = '12' g_abc = 'abc' g_t = {} g_half = 2.5 g_big = 3e9 "
      "g_utf8 = '青禾' g_false = false");
  EXPECT_EQ(engine.GetGlobalInt("g_n"), 96);
  EXPECT_EQ(engine.GetGlobalString("g_n"), L"96");
  EXPECT_TRUE(engine.GetGlobalBool("g_n"));
  // Truth follows Lua, where only false and nil are false, so the number 0 counts as true.
  EXPECT_TRUE(engine.GetGlobalBool("g_zero"));
  EXPECT_TRUE(engine.GetGlobalBool("g_empty"));
  EXPECT_FALSE(engine.GetGlobalBool("g_false"));
  EXPECT_FALSE(engine.GetGlobalBool("g_missing"));
  EXPECT_EQ(engine.GetGlobalInt("g_str12"), 12);
  EXPECT_EQ(engine.GetGlobalInt("g_abc"), 0);
  EXPECT_EQ(engine.GetGlobalInt("g_half"), 2);
  // 3e9 is above INT32_MAX, 2147483647, and comes back as INT32_MIN, not clamped to the upper end.
  EXPECT_EQ(engine.GetGlobalInt("g_big"), INT32_MIN);
  EXPECT_EQ(engine.GetGlobalInt("g_missing"), 0);
  EXPECT_EQ(engine.GetGlobalString("g_t"), L"");
  EXPECT_EQ(engine.GetGlobalString("g_utf8"), L"青禾");
  EXPECT_EQ(engine.GetGlobalString("g_missing"), L"");
}

TEST_F(EngineGlobalsTest, SettersRoundTripAndLeaveTheStackAlone) {
  lua_State* L = engine.State();
  const int top = lua_gettop(L);
  engine.SetGlobalBool("s_b", true);
  engine.SetGlobalInt("s_i", -7);
  engine.SetGlobalString("s_s", L"路径\\x");
  Run("assert(s_b == true and s_i == -7 and s_s == '路径\\\\x')");
  engine.GetGlobalString("s_i");
  engine.CallFunction("s_i");  // not a function: skipped silently
  engine.CallFunction("no_such_event");
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(EngineGlobalsTest, LoadFailureRunsNothing) {
  // The dangling + is a syntax error, so the chunk never compiles and x_loaded stays unset.
  const std::string bad = "x_loaded = true +";
  EXPECT_FALSE(engine.DoBuffer(bad.data(), bad.size(), "bad"));
  EXPECT_FALSE(engine.GetGlobalBool("x_loaded"));
}

}  // namespace
}  // namespace klp
