// Script files: only a compiled chunk of this very build loads; source
// text, another build's chunk and a damaged one are refused before anything
// of them runs.
#include <windows.h>

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>

#include "DebugOutputRecorder.h"
#include "KLPScriptEngine.h"
#include "TestPaths.h"

namespace klp {
namespace {

int AppendChunk(lua_State*, const void* data, size_t size, void* out) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  return 0;
}

// The source compiled by this build's Lua, as the packer writes it.
std::string Compiled(const char* source) {
  lua_State* L = KLPScriptEngine::Instance().State();
  std::string chunk;
  if (luaL_loadstring(L, source) == LUA_OK) lua_dump(L, &AppendChunk, &chunk);
  lua_pop(L, 1);
  return chunk;
}

TEST(ScriptFileTest, LoadsOnlyThisBuildsCompiledChunks) {
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  const std::string ours = Compiled("file_loaded = true");
  ASSERT_GT(ours.size(), 18u);
  std::string otherWidth = ours;
  otherWidth[8] = sizeof(size_t) == 8 ? 4 : 8;  // the chunk of the other architecture's build
  const std::wstring refused = L"not a compiled chunk of this build\r\n";
  const struct {
    const char* name;
    bool present;
    std::string bytes;
    bool loads;
    std::wstring traceEnd;
  } cases[] = {
      {"our chunk", true, ours, true, L""},
      {"source text", true, "file_loaded = true", false, refused},
      {"another build's chunk", true, otherWidth, false, refused},
      {"cut after its header", true, ours.substr(0, 18), false, L"qv luaL_loadbuffer failed!\r\n"},
      {"empty", true, "", false, refused},
      {"missing", false, "", false, L"ReadFile failed.qv err:2\r\n"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = dir / L"Uninst.dar1";
    DeleteFileW(path.c_str());
    if (c.present) test::WriteFile(path, c.bytes);
    engine.SetGlobalBool("file_loaded", false);
    test::DebugOutputRecorder trace;
    EXPECT_EQ(engine.DoScriptFile(path), c.loads);
    EXPECT_EQ(engine.GetGlobalBool("file_loaded"), c.loads);
    if (c.traceEnd.empty()) continue;
    bool traced = false;
    for (const std::wstring& line : trace.Lines()) {
      traced = traced || (line.size() >= c.traceEnd.size() &&
                          line.compare(line.size() - c.traceEnd.size(), c.traceEnd.size(), c.traceEnd) == 0);
    }
    EXPECT_TRUE(traced) << "no trace line ending in the reason";
  }
}

}  // namespace
}  // namespace klp
