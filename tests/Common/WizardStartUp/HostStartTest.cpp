// The host's run through test steps: which steps run in which order on each
// path, and that COM is there for the events and gone again afterwards,
// whichever way the run ends.
#include "HostStart.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "SingleInstance.h"

namespace klp {
namespace {

constexpr char kSilentGlobal[] = "host_test_silent";
constexpr wchar_t kLockName[] = L"Local\\klp-host-start-test";

std::vector<std::string> g_steps;
bool g_scriptsLoad = true;
bool g_silent = false;
int g_appId = 0;

// True when COM is initialised on this thread, which it then stays.
bool ComInitialised() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr == S_FALSE;
}

void Step(const std::string& name) { g_steps.push_back(name + (ComInitialised() ? " (COM)" : "")); }

int ScriptStep(lua_State* L) {
  Step(luaL_checkstring(L, 1));
  return 0;
}

bool LoadScripts(const SwitchMap&) {
  Step("load");
  if (!g_scriptsLoad) return false;
  KLPScriptEngine& engine = KLPScriptEngine::Instance();
  lua_register(engine.State(), "host_test_step", ScriptStep);
  const std::string script = "function KLPSE_BeforeInit() host_test_step('first event') end";
  if (!engine.DoBuffer(script.data(), script.size(), "host test")) return false;
  engine.SetGlobalInt("global_app_id", g_appId);
  engine.SetGlobalString("global_install_mutex_guid", kLockName);
  engine.SetGlobalBool(kSilentGlobal, g_silent);
  return true;
}

const HostConfig kTestHost = {
    L"HostStartTest",
    kSilentGlobal,
    false,
    &LoadScripts,
    [] { Step("activate"); },
    [](KLPScriptEngine&) { Step("before events"); },
    &CInstallMgr::KLPSE_BeforeInit,
    [](CInstallMgr&) { Step("silent run"); },
    [](HINSTANCE) { Step("windowed run"); },
};

using Steps = std::vector<std::string>;

TEST(HostStartTest, RunsItsStepsInOrderAndLeavesComAsItFoundIt) {
  ASSERT_FALSE(ComInitialised()) << "the test thread starts without COM";
  const struct {
    const char* name;
    bool scriptsLoad;
    bool anotherInstance;
    bool silent;
    Steps steps;
  } cases[] = {
      {"scripts refused", false, false, false, {"load"}},
      {"another instance holds the lock", true, true, false, {"load", "activate"}},
      {"silent", true, false, true, {"load", "before events", "first event (COM)", "silent run (COM)"}},
      {"windowed", true, false, false, {"load", "before events", "first event (COM)", "windowed run (COM)"}},
  };
  int appId = 7100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_steps.clear();
    g_scriptsLoad = c.scriptsLoad;
    g_silent = c.silent;
    g_appId = ++appId;  // a lock of its own: the host keeps the one it took
    UniqueHandle otherInstance;
    if (c.anotherInstance) ASSERT_TRUE(AcquireSingleInstance(SingleInstanceMutexName(kLockName, appId), otherInstance));

    EXPECT_EQ(RunHost(GetModuleHandleW(nullptr), kTestHost), 0);
    EXPECT_EQ(g_steps, c.steps);
    EXPECT_FALSE(ComInitialised());
  }
  // Nothing after this test answers message boxes by the test's global.
  KLPScriptEngine::Instance().SetGlobalBool(kSilentGlobal, false);
}

}  // namespace
}  // namespace klp
