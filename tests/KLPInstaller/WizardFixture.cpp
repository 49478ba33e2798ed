/*
 * Runs the real wizard on the test's thread against a Lua script whose events report back through
 * two C functions. SetUpTestSuite loads the skin and registers those functions, SetUp resets the
 * record and the script globals, and Open creates the window. The worker then notes its events in
 * g_events and stops in test_block until g_release is set. TearDown sets it in any case and lets
 * the worker finish before the window goes.
 */
#include "WizardFixture.h"

#include <lauxlib.h>
#include <lua.h>

#include <atomic>
#include <mutex>

#include "InstallMgr.h"
#include "KLPScriptEngine.h"
#include "KitFixture.h"
#include "TextConvert.h"
#include "WizardStartUp.h"

namespace klp::test {
namespace {

// Guards g_events, which the worker appends to while the test reads it.
std::mutex g_mutex;
std::vector<std::pair<std::string, DWORD>> g_events;
DWORD g_uiThread = 0;
HANDLE g_release = nullptr;
std::atomic<bool> g_inEvent{false};

int TestNote(lua_State* L) {
  std::lock_guard<std::mutex> hold(g_mutex);
  g_events.emplace_back(luaL_checkstring(L, 1), GetCurrentThreadId());
  return 0;
}

// Holds the event (and with it the install lock) until the test releases it.
int TestBlock(lua_State*) {
  g_inEvent = true;
  // The 30-second limit lets the event go on even when a test never releases it.
  WaitForSingleObject(g_release, 30000);
  g_inEvent = false;
  return 0;
}

// One script state serves all tests, so every global a test may change is set again here. The
// progress position starts as nil, and KLPSE_OnInstall compares it before and after the block to
// catch a write made meanwhile.
const char kScript[] = R"(
global_product_name = "青禾双核浏览器"
global_install_basepath = "Corvo"
global_licence_url = "about:blank"
global_need_disk_space = 1024
global_show_completewindow = true
global_update_install = false
global_old_icon = false
global_setdefaultbrowser = true
global_create_startmenushortcut = false
global_create_quicklaunch = true
global_install_service = false
global_install_progress_pos = nil
pos_changed_in_event = false
function KLPSE_BeforeInstall() test_note("KLPSE_BeforeInstall") end
function KLPSE_OnInstall()
  test_note("KLPSE_OnInstall")
  local before = global_install_progress_pos
  test_block()
  -- The wizard must not have written into the state while this ran.
  if global_install_progress_pos ~= before then pos_changed_in_event = true end
end
function KLPSE_BeforeComplete() test_note("KLPSE_BeforeComplete") end
function KLPSE_AfterComplete() test_note("KLPSE_AfterComplete") end
)";

}  // namespace

// The static is initialised once, so the file is written on the first call and the returned
// reference stays valid.
const std::wstring& OfferedLogoFile() {
  static const std::wstring file = [] {
    Screenshot logo;
    logo.width = logo.height = 60;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 60; ++x) {
        // Columns and rows 20 to 39 form the white square, which leaves a 20-pixel green border on
        // each side.
        const bool centre = x >= 20 && x < 40 && y >= 20 && y < 40;
        logo.pixels.push_back(centre ? kLogoCentre : kLogoEdge);
      }
    }
    wchar_t folder[MAX_PATH + 1] = L"";
    // The folder comes back with a trailing backslash, so the file name is appended directly.
    GetTempPathW(MAX_PATH + 1, folder);
    // Left in the prefix's temp folder, as the start-up leaves the real one.
    const std::wstring path = std::wstring(folder) + L"LOGOwizard.png";
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda must return
    // the path.
    EXPECT_TRUE(SavePng(logo, path));
    return path;
  }();
  return file;
}

void WizardTest::SetUpTestSuite() {
  ASSERT_TRUE(LoadSkinFile(BuildDir() + L"\\skin.zip"));
  lua_State* L = KLPScriptEngine::Instance().State();
  lua_register(L, "test_note", TestNote);
  lua_register(L, "test_block", TestBlock);
  // Manual reset: once set, it stays set until SetUp resets it. A test may therefore release the
  // install before the worker has reached test_block.
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_uiThread = GetCurrentThreadId();
  CoInitialize(nullptr);
}

void WizardTest::SetUp() {
  {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_events.clear();
  }
  // TearDown of the previous test left the event set; without the reset this test's install would
  // run straight through.
  ResetEvent(g_release);
  temp = std::make_unique<TempDir>();
  Configure(kScript);
  KLPScriptEngine::Instance().SetGlobalString("global_install_path", *temp / L"Corvo");
}

// Later chunks overwrite the globals of earlier ones. Settings that the window reads during its
// set-up, such as global_update_install, must be configured before Open.
void WizardTest::Configure(const std::string& chunk) {
  ASSERT_TRUE(KLPScriptEngine::Instance().DoBuffer(chunk.data(), chunk.size(), "wizard test"));
}

void WizardTest::Open(bool downloaderMode, const std::wstring& offeredName, const std::wstring& offeredLogoFile) {
  wizard = std::make_unique<CDlgInstall>(downloaderMode, offeredName, offeredLogoFile);
  hwnd = wizard->Create(nullptr, L"", kWizardWindowStyle, 0x100);
  ASSERT_TRUE(hwnd);
  driver = std::make_unique<UiDriver>(hwnd, wizard->PaintManager());
  UiDriver::Pump(50);
}

void WizardTest::TearDown() {
  // A worker still inside the install events must finish before the next
  // test uses the script state.
  SetEvent(g_release);
  const auto started = [this] {
    const auto names = EventNames();
    return std::find(names.begin(), names.end(), "KLPSE_OnInstall") != names.end();
  };
  const auto finished = [this] {
    const auto names = EventNames();
    return std::find(names.begin(), names.end(), "KLPSE_BeforeComplete") != names.end();
  };
  // KLPSE_BeforeComplete is the worker's last event. KLPSE_AfterComplete would be the wrong one to
  // wait for, since closing the finished view skips it.
  if (started()) UiDriver::PumpUntil(finished, 10000);
  UiDriver::Pump(50);
  // The driver was built on the wizard's paint manager, so it goes first.
  driver.reset();
  wizard.reset();
  UiDriver::Pump(20);
  // The DPI is static and would carry over into the next test.
  ui::CPaintManager::SetAllDPI(96);
}

std::vector<std::pair<std::string, bool>> WizardTest::Events() const {
  std::lock_guard<std::mutex> hold(g_mutex);
  std::vector<std::pair<std::string, bool>> events;
  for (const auto& [name, thread] : g_events) events.emplace_back(name, thread == g_uiThread);
  return events;
}

// Takes no lock itself: Events() locks g_mutex, which is not recursive.
std::vector<std::string> WizardTest::EventNames() const {
  std::vector<std::string> names;
  for (const auto& e : Events()) names.push_back(e.first);
  return names;
}

void WizardTest::ReleaseInstall() { SetEvent(g_release); }

bool WizardTest::InEvent() const { return g_inEvent; }

}  // namespace klp::test
