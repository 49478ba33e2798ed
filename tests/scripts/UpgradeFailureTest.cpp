// Upgrades from the older version on one machine that meet a changed
// package and a kill after the commit. The installer's file is swapped
// for a copy with other payload bytes after the process started (as a
// junction retargeted after the elevation prompt would): the digest in the
// program image refuses it, and nothing outside the stage changes. An
// upgrade killed once its files are in place is finished by the next run,
// which registers the service that the commit had stopped.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ChildProcess.h"
#include "InstallRun.h"
#include "StandIn.h"
#include "TestInstallers.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {
namespace {

const std::wstring kInstallDir = ProgramFilesDir() + L"\\Corvo";
const std::wstring kOlder = L"7.0.5.10";

// The installer with one payload byte changed: its ends, and so the
// resource's place in the file, stay those of the original.
std::string WithOtherPayloadBytes(const std::wstring& installer) {
  std::string bytes = ReadFile(installer);
  const std::string payload = ProgramResource(installer, L"_7Z", L"APP.7Z");
  const size_t at = bytes.find(payload.substr(64, 1024));
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return bytes;
  const size_t middle = at - 64 + payload.size() / 2;
  bytes[middle] = static_cast<char>(bytes[middle] ^ 0x10);
  return bytes;
}

void PackageChangedUnderTheRunningInstallerIsRefused(const std::wstring& root) {
  const std::wstring folder = root + L"\\Downloads";
  const std::wstring setup = folder + L"\\CorvoSetup.exe";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CopyFileW(TestInstallerPath(L"install_silent").c_str(), setup.c_str(), FALSE));
  const std::string changed = WithOtherPayloadBytes(setup);
  // Once the transaction has begun (the seam holds it there a while), the
  // folder that the installer was started from is moved away and another
  // one with a changed copy takes its name.
  bool swapped = false;
  std::thread swap([&] {
    if (!WaitUntil([] { return !TransactionFolder().empty(); }, 60000)) return;
    swapped = MoveFileW(folder.c_str(), (root + L"\\Started").c_str()) && CreateDirectoryW(folder.c_str(), nullptr);
    if (swapped) WriteFile(setup, changed);
  });
  const ScopedEnv pause(L"KLP_TEST_STEP_PAUSE_MS", L"2000");
  const RunResult result = RunExpectingZero(L"\"" + setup + L"\"", Always(IDOK), 180000);
  swap.join();
  ASSERT_TRUE(swapped) << "the test could not swap the installer's folder";
  const std::vector<AnsweredBox> answered = AnsweredBoxes(result);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].text, kExtractionFailed);
  EXPECT_TRUE(HasLine(result.Texts(), L"The payload is not the one this program was packed with.\r\n"));
  EXPECT_FALSE(HasLine(result.Texts(), L"KLPSE_BeforeComplete"));
  EXPECT_TRUE(TransactionFolder().empty());
  ExpectOneVersion(kInstallDir, OlderPayloadDir(), kOlder);
}

void KilledAfterTheCommitIsFinishedByTheNextRun(const std::wstring& root, StandInLog& log) {
  const std::wstring setup = root + L"\\CorvoSetup.exe";
  ASSERT_TRUE(CopyFileW(TestInstallerPath(L"install_silent").c_str(), setup.c_str(), FALSE));
  const size_t before = LinesOf(log.Lines(), "ShellExtCmd.exe").size();
  ChildProcess upgrade(setup);
  ASSERT_TRUE(upgrade.started());
  // The shell extension is installed after the files and the records, and
  // before the service is registered again.
  EXPECT_TRUE(WaitUntil([&] { return LinesOf(log.Lines(), "ShellExtCmd.exe").size() > before; }, 60000));
  upgrade.Kill();
  EXPECT_FALSE(ServiceInstalled()) << "the kill came too late to show anything";

  const RunResult next = RunInstallerCopy(L"install_guarded", root + L"\\Corvo_1500.exe");
  EXPECT_TRUE(HasLine(next.Texts(), L"an interrupted install of " + kInstallDir + L" was finished"));
  EXPECT_TRUE(TransactionFolder().empty());
  ExpectOneVersion(kInstallDir, PayloadDir(), L"7.0.6.18");
}

TEST(UpgradeFailureTest, AChangedPackageAndAKillAfterTheCommitLeaveOneVersion) {
  StandInLog log;
  TempDir root;
  RunInstallerCopy(L"install_older_silent", root / L"CorvoOlder.exe");
  ExpectOneVersion(kInstallDir, OlderPayloadDir(), kOlder);
  {
    SCOPED_TRACE("package changed");
    PackageChangedUnderTheRunningInstallerIsRefused(root.path());
  }
  {
    SCOPED_TRACE("killed after the commit");
    KilledAfterTheCommitIsFinishedByTheNextRun(root.path(), log);
  }
}

}  // namespace
}  // namespace klp::test
