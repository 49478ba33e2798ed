// Installs onto a drive that fills up: S: is a small file system that
// tests/wine-run mounts for this program, and the test leaves it half the
// payload's size free. A first install that fails leaves nothing behind;
// an upgrade whose stage does not fit leaves the installed version as it
// was. The install script's message is all the user sees, and the run
// ends with code 0.
#include <windows.h>

#include <gtest/gtest.h>

#include "FileTree.h"
#include "FolderWalk.h"
#include "InstallRun.h"
#include "StandIn.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

const std::wstring kFolder = L"S:\\Corvo";
const std::wstring kFiller = L"S:\\filler.bin";

uint64_t PayloadBytes(const std::wstring& payload) {
  uint64_t bytes = 0;
  for (const TreeEntry& e : ReadTree(payload)) bytes += e.content.size();
  return bytes;
}

// Fills the drive until `left` bytes stay free.
void LeaveFree(uint64_t left) {
  DeleteFileW(kFiller.c_str());
  ULARGE_INTEGER available{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"S:\\", &available, nullptr, nullptr));
  ASSERT_GT(available.QuadPart, left);
  WriteFile(kFiller, std::string(static_cast<size_t>(available.QuadPart - left), 'f'));
}

void ExpectTheExtractionMessage(const RunResult& result) {
  EXPECT_TRUE(result.boxes.empty()) << "a silent run shows no box";
  const std::vector<AnsweredBox> answered = AnsweredBoxes(result);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].text, kExtractionFailed);
}

TEST(FullDriveTest, AFirstInstallLeavesNothingAndAnUpgradeLeavesTheInstalledVersion) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(L"S:\\", &available, nullptr, nullptr)) {
    GTEST_SKIP() << "no small drive S: (mounting it needs root)";
  }
  StandInLog log;
  TempDir downloads;
  const uint64_t half = PayloadBytes(PayloadDir()) / 2;

  LeaveFree(half);
  ExpectTheExtractionMessage(RunInstallerCopy(L"install_silent", downloads / L"CorvoSetup.exe", L"/dir=" + kFolder));
  ExpectNoProductRecords();
  EXPECT_FALSE(ServiceInstalled());
  EXPECT_FALSE(Exists(kFolder));
  EXPECT_TRUE(FindEntries(L"S:\\", L"cvt*").empty()) << "the stage is gone";
  EXPECT_TRUE(TransactionFolder().empty());

  DeleteFileW(kFiller.c_str());
  RunInstallerCopy(L"install_older_silent", downloads / L"CorvoOlder.exe", L"/dir=" + kFolder);
  ExpectOneVersion(kFolder, OlderPayloadDir(), L"7.0.5.10");
  LeaveFree(half);
  ExpectTheExtractionMessage(RunInstallerCopy(L"install_silent", downloads / L"CorvoSetup.exe"));
  ExpectOneVersion(kFolder, OlderPayloadDir(), L"7.0.5.10");
  EXPECT_TRUE(FindEntries(L"S:\\", L"cvt*").empty()) << "the stage is gone";
  EXPECT_TRUE(TransactionFolder().empty());
}

}  // namespace
}  // namespace klp::test
