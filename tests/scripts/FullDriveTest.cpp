// An install onto a drive too small for the payload: S: is a file system of
// a few hundred KiB that tests/wine-run mounts for this program. The drive
// fills during the extraction; the install script's message is all the user
// sees, the run ends with code 0 and no product records are written.
#include <windows.h>

#include <gtest/gtest.h>

#include "InstallRun.h"
#include "StandIn.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

TEST(FullDriveTest, InstallOntoAFullDriveEndsWithTheExtractionMessageAndRecordsNothing) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(L"S:\\", &available, nullptr, nullptr)) {
    GTEST_SKIP() << "no small drive S: (mounting it needs root)";
  }
  ASSERT_LT(available.QuadPart, 1024u * 1024u);
  StandInLog log;
  TempDir downloads;
  const RunResult result = RunInstallerCopy(L"install_silent", downloads / L"CorvoSetup.exe", L"/dir=S:\\Corvo");
  EXPECT_TRUE(result.boxes.empty()) << "a silent run shows no box";
  const std::vector<AnsweredBox> answered = AnsweredBoxes(result);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].text, kExtractionFailed);
  ExpectNoProductRecords();
}

}  // namespace
}  // namespace klp::test
