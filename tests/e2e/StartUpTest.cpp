// The installer's start-up, run as a user starts it: the diagnostic switch,
// the loading of both scripts, the install events of a silent and a windowed
// run, and the single-instance lock.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <future>

#include "PendingRenames.h"
#include "TestInstallers.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

// Configuration chunk, install chunk, then the five events in order.
const std::vector<std::wstring> kSilentRun =
    Qv({L"config loaded", L"install loaded", L"KLPSE_BeforeInit", L"KLPSE_BeforeInstall", L"KLPSE_OnInstall",
        L"KLPSE_BeforeComplete", L"KLPSE_AfterComplete"});

TEST(StartUpTest, DebugModeSwitchShowsItsBoxBeforeTheScriptsRun) {
  const struct {
    const wchar_t* arguments;
    bool box;
  } cases[] = {
      {L"", false},
      {L"/DebugMode", true},
      {L"/debugmode", false},          // names are case-sensitive
      {L"/DebugMode x", true},         // with a value
      {L"//DebugMode", true},          // empty tokens between slashes
      {L"/DebugModeX", false},         // a longer name is another switch
      {L"/silent /DebugMode \"a b\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "arguments: " << testing::PrintToString(std::wstring(c.arguments)));
    const RunResult result = RunTestInstaller(L"silent", c.arguments);
    ExpectEndedWithZero(result);
    EXPECT_EQ(result.Texts(), kSilentRun);
    if (!c.box) {
      EXPECT_TRUE(result.boxes.empty());
      continue;
    }
    EXPECT_EQ(result.boxes.size(), 1u);
    if (result.boxes.empty()) continue;
    const SeenBox& box = result.boxes[0];
    EXPECT_EQ(box.caption, L"提醒");
    EXPECT_EQ(box.text, L"调试模式");
    EXPECT_EQ(box.buttons.size(), 1u);
    EXPECT_TRUE(box.HasButton(IDOK));
    EXPECT_EQ(box.linesBefore, 0u) << "the box came after the scripts started";
  }
}

std::wstring TempFolder() {
  wchar_t temp[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, temp);
  return temp;
}

TEST(StartUpTest, SilentInstallAfterTheFirstEventDecidesWhetherTheOtherEventsRun) {
  const struct {
    const wchar_t* installer;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"silent", kSilentRun},
      // Configured windowed; KLPSE_BeforeInit sets global_silent_install.
      {L"silent_from_event", kSilentRun},
  };
  // The elevated run queues nothing in the user's temp folder for the
  // restart: the system would carry it out by name, wherever a link that the
  // user made meanwhile leads. The next run removes the older logs itself.
  for (const auto& c : cases) {
    ForgetPendingRenames();
    const RunResult result = ExpectRunWithoutBox(c.installer, c.lines);
    // Scripts and events all run on the main thread.
    for (const CapturedLine& line : result.lines) EXPECT_EQ(line.threadId, result.lines[0].threadId);
    EXPECT_EQ(PendingPathsIn(TempFolder()), std::vector<std::wstring>{});
  }
}

bool MutexExists(const std::wstring& name) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

bool WaitForMutex(const std::wstring& name, DWORD timeoutMs) {
  for (const ULONGLONG end = GetTickCount64() + ScaledWait(timeoutMs); GetTickCount64() < end; Sleep(50)) {
    if (MutexExists(name)) return true;
  }
  return false;
}

// The test installers lock_96 and lock_0 wait inside KLPSE_BeforeInit until
// the file "gate" appears in the folder KLP_TEST_GATE_DIR names.
class Gate {
 public:
  ~Gate() { Open(); }
  void Open() { WriteFile(folder_ / L"gate", ""); }
  const std::wstring& folder() const { return folder_.path(); }

 private:
  TempDir folder_;
  ScopedEnv env_{L"KLP_TEST_GATE_DIR", folder_.path().c_str()};
};

TEST(StartUpTest, TheRunningInstallerHoldsItsLockAndASecondOneEndsAfterLoadingItsScripts) {
  const std::wstring kDefault = L"Global\\{A043B702-166A-4FB8-9733-E2BC4713F36F}";
  const struct {
    const wchar_t* installer;
    std::wstring lock;
    std::wstring notTheLock;
  } cases[] = {
      {L"lock_96", kDefault + L"96", kDefault},  // application id 96, no configured name
      {L"lock_0", kDefault, kDefault + L"0"},    // application id 0, an empty name: the default alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "installer: " << testing::PrintToString(std::wstring(c.installer)));
    Gate gate;
    auto first = std::async(std::launch::async, [&] { return RunTestInstaller(c.installer, L"", gate.folder()); });
    const bool held = WaitForMutex(c.lock, 20000);
    const bool otherHeld = MutexExists(c.notTheLock);
    const RunResult second = held ? RunTestInstaller(c.installer, L"", gate.folder()) : RunResult{};
    gate.Open();
    const RunResult firstResult = first.get();

    EXPECT_TRUE(held);
    EXPECT_FALSE(otherHeld);
    ExpectEndedWithZero(firstResult);
    EXPECT_EQ(firstResult.Texts(),
              Qv({L"config loaded", L"install loaded", L"KLPSE_BeforeInit", L"gate opened", L"KLPSE_BeforeInstall",
                  L"KLPSE_OnInstall", L"KLPSE_BeforeComplete", L"KLPSE_AfterComplete"}));
    ExpectEndedWithZero(second);
    EXPECT_EQ(second.Texts(), Qv({L"config loaded", L"install loaded"}));
    EXPECT_TRUE(second.boxes.empty());
    EXPECT_FALSE(MutexExists(c.lock)) << "the lock outlived its installer";
  }
}

// While it runs, the installer's own file can be neither rewritten nor
// renamed: the payload it reads from the file later is what it started with.
TEST(StartUpTest, TheRunningInstallersFileCannotBeRewrittenOrRenamed) {
  Gate gate;
  const std::wstring copy = gate.folder() + L"\\CorvoSetup.exe";
  ASSERT_TRUE(CopyFileW((BuildDir() + L"\\test-installers\\lock_96.exe").c_str(), copy.c_str(), FALSE));
  const std::wstring renamed = gate.folder() + L"\\Renamed.exe";
  auto run = std::async(std::launch::async, [&] {
    RunOptions options;
    options.answer = Always(IDOK);
    return RunProgram(L"\"" + copy + L"\"", options);
  });
  ASSERT_TRUE(WaitForMutex(L"Global\\{A043B702-166A-4FB8-9733-E2BC4713F36F}96", 20000));
  HANDLE writer = CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  const DWORD writeError = GetLastError();
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  const BOOL moved = MoveFileW(copy.c_str(), renamed.c_str());
  const DWORD moveError = GetLastError();
  gate.Open();
  ExpectEndedWithZero(run.get());

  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(writeError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(moved);
  EXPECT_EQ(moveError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(MoveFileW(copy.c_str(), renamed.c_str())) << "free again once the installer ended";
}

// Another account cannot keep installers from running by taking their lock
// first: a lock that neither Administrators nor SYSTEM own is passed over.
TEST(StartUpTest, ALockTakenFirstByAnotherAccountDoesNotStopTheInstaller) {
  const std::wstring lock = L"Global\\{A043B702-166A-4FB8-9733-E2BC4713F36F}96";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Owned by an ordinary user's account; everyone may use it.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"O:S-1-5-21-1004336348-1177238915-682003330-1001D:(A;;GA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  HANDLE squatter = CreateMutexW(&attributes, FALSE, lock.c_str());
  LocalFree(descriptor);
  ASSERT_NE(squatter, nullptr);
  Gate gate;
  gate.Open();
  const RunResult result = RunTestInstaller(L"lock_96", L"", gate.folder());
  CloseHandle(squatter);
  ExpectEndedWithZero(result);
  EXPECT_EQ(result.Texts(),
            Qv({L"config loaded", L"install loaded",
                L"The lock " + lock + L" belongs to another account; running without it\r\n", L"KLPSE_BeforeInit",
                L"gate opened", L"KLPSE_BeforeInstall", L"KLPSE_OnInstall", L"KLPSE_BeforeComplete",
                L"KLPSE_AfterComplete"}));
}

}  // namespace
}  // namespace klp::test
