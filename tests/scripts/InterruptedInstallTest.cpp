// Upgrades from the older version that go wrong, one after another on one
// machine: the installer killed at each step of the install transaction,
// then the next run of an installer, which finishes or undoes what the
// killed one left before it does anything else; and files that other
// programs hold while the upgrade replaces them. After each, the install
// folder holds one version, its records name it and the service is
// registered. The test seam KLP_TEST_STEP_PAUSE_MS slows every staged file
// and every commit step, so that each kill lands where it is meant to.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileTree.h"
#include "InstallRun.h"
#include "PendingRenames.h"
#include "StandIn.h"
#include "TestInstallers.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

const std::wstring kInstallDir = ProgramFilesDir() + L"\\Corvo";
const std::wstring kOlder = L"7.0.5.10";
const std::wstring kNewer = L"7.0.6.18";

size_t FilesIn(const std::wstring& folder) {
  if (folder.empty()) return 0;  // no transaction yet
  size_t files = 0;
  for (const TreeEntry& e : ReadTree(folder)) files += e.folder ? 0 : 1;
  return files;
}

std::wstring Stage() {
  const std::wstring folder = TransactionFolder();
  return folder.empty() ? L"" : folder + L"\\stage";
}

struct Kill {
  const char* when;
  std::function<bool()> reached;
  bool renamesBegun;  // the next run has renames to undo
};

TEST(InterruptedInstallTest, UpgradesCutShortOrMeetingHeldFilesLeaveOneVersion) {
  StandInLog log;
  TempDir downloads;
  const std::wstring setup = downloads / L"CorvoSetup.exe";
  RunInstallerCopy(L"install_older_silent", setup);
  ExpectOneVersion(kInstallDir, OlderPayloadDir(), kOlder);

  const Kill kills[] = {
      {"before the payload is written", [] { return !TransactionFolder().empty(); }, false},
      {"while the payload is written", [] { return FilesIn(Stage()) >= 3; }, false},
      {"after the payload is written", [] { return Exists(Stage() + L"\\Uninst.lst"); }, false},
      {"during the commit", [] { return !TransactionFolder().empty() && FilesIn(TransactionFolder() + L"\\backup") >= 2; },
       true},
  };
  for (const Kill& kill : kills) {
    SCOPED_TRACE(kill.when);
    ASSERT_TRUE(CopyFileW(TestInstallerPath(L"install_silent").c_str(), setup.c_str(), FALSE));
    LaunchOptions slow;
    slow.environment = {{L"KLP_TEST_STEP_PAUSE_MS", L"300"}};
    ChildProcess upgrade(setup, L"", slow);
    ASSERT_TRUE(upgrade.started());
    EXPECT_TRUE(WaitUntil(kill.reached, 60000));
    EXPECT_TRUE(upgrade.Running());
    upgrade.Kill();

    // The next installer (here one of another channel, which ends after its
    // checks) undoes the cut-short upgrade first, service included.
    const RunResult next = RunInstallerCopy(L"install_guarded", downloads / L"Corvo_1500.exe");
    EXPECT_FALSE(HasLine(next.Texts(), L"KLPSE_BeforeInstall"));
    if (kill.renamesBegun) EXPECT_TRUE(HasLine(next.Texts(), L"an interrupted install of " + kInstallDir + L" was undone"));
    EXPECT_TRUE(TransactionFolder().empty());
    ExpectOneVersion(kInstallDir, OlderPayloadDir(), kOlder);
  }

  // Files that other programs hold while the upgrade replaces them: a reader
  // that shares only reading, and one that shares nothing. The upgrade
  // completes; the system replaces them at the next restart.
  const struct {
    const wchar_t* name;
    DWORD share;
  } held[] = {{L"CorvoLiveup.exe", FILE_SHARE_READ}, {L"corvo_proxy.exe", 0}};
  std::vector<UniqueFileHandle> handles;
  std::vector<std::wstring> waiting;
  for (const auto& h : held) {
    handles.emplace_back(CreateFileW((kInstallDir + L"\\" + h.name).c_str(), GENERIC_READ, h.share, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(handles.back());
    waiting.push_back(h.name);
  }
  const RunResult result = RunInstallerCopy(L"install_silent", setup);
  EXPECT_TRUE(AnsweredBoxes(result).empty());
  EXPECT_TRUE(HasLine(result.Texts(), L"KLPSE_AfterComplete"));
  handles.clear();
  ExpectOneVersion(kInstallDir, PayloadDir(), kNewer, waiting);
  const std::vector<PendingRename> pending = PendingRenames();
  for (const std::wstring& name : waiting) {
    SCOPED_TRACE(WideToUtf8(name));
    const std::wstring live = kInstallDir + L"\\" + name;
    const auto rename = std::find_if(pending.begin(), pending.end(), [&](const PendingRename& r) {
      return r.target == L"!\\??\\" + live || r.target == L"\\??\\" + live;
    });
    ASSERT_NE(rename, pending.end()) << testing::PrintToString(pending.size());
    EXPECT_EQ(ReadFile(rename->source.substr(4)), ReadFile(PayloadDir() + L"\\" + name));
    EXPECT_EQ(ReadFile(live), ReadFile(OlderPayloadDir() + L"\\" + name));
  }
  EXPECT_TRUE(TransactionFolder().empty());
}

}  // namespace
}  // namespace klp::test
