// Installers damaged on their way to the user, run on a clean machine: a
// payload with one flipped byte and a file cut short inside its payload.
// The flipped byte reaches the install script, whose extraction failure
// message is all the user sees, and the run ends with code 0. The payload is
// a resource inside the program image, so a file cut short there is refused
// by the system before any of our code runs (ERROR_BAD_EXE_FORMAT). Neither
// leaves a product key or an uninstall entry behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "FileTree.h"
#include "InstallRun.h"
#include "TestInstallers.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

TEST(DamagedInstallerTest, DamagedPayloadEndsWithTheExtractionMessageAndRecordsNothing) {
  const std::wstring original = TestInstallerPath(L"install_silent");
  const std::string bytes = ReadFile(original);
  const std::string payload = ProgramResource(original, L"_7Z", L"APP.7Z");
  ASSERT_GT(payload.size(), 4096u);
  // The stored resource past its unscrambled head, found in the file.
  const size_t at = bytes.find(payload.substr(64, 1024));
  ASSERT_NE(at, std::string::npos);
  const size_t middle = at - 64 + payload.size() / 2;

  std::string flipped = bytes;
  flipped[middle] = static_cast<char>(flipped[middle] ^ 0x10);
  const struct {
    const char* label;
    std::string file;
    bool starts;
  } cases[] = {
      {"one flipped byte in the payload", flipped, true},
      {"cut short inside the payload", bytes.substr(0, middle), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir downloads;
    const std::wstring setup = downloads / L"CorvoSetup.exe";
    WriteFile(setup, c.file);
    RunOptions options;
    options.answer = Always(IDOK);
    options.timeoutMs = 120000;
    const RunResult result = RunProgram(L"\"" + setup + L"\"", options);
    if (c.starts) {
      ExpectEndedWithZero(result);
      EXPECT_TRUE(result.boxes.empty()) << "a silent run shows no box";
      const std::vector<AnsweredBox> answered = AnsweredBoxes(result);
      ASSERT_EQ(answered.size(), 1u);
      EXPECT_EQ(answered[0].text, kExtractionFailed);
    } else {
      EXPECT_FALSE(result.started);
      EXPECT_EQ(result.startError, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    }
    ExpectNoProductRecords();
  }
}

}  // namespace
}  // namespace klp::test
