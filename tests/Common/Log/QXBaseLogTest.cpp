#include "QXBaseLog.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <string>

#include "DebugOutputRecorder.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp {
namespace {

std::string Today(const std::string& base) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char name[MAX_PATH];
  std::snprintf(name, sizeof name, "%s_%d-%02d-%02d.log", base.c_str(), now.wYear, now.wMonth, now.wDay);
  return name;
}

class QXBaseLogTest : public ::testing::Test {
 protected:
  void TearDown() override { spdlog::drop("both"); }
  test::TempDir dir;
  std::string folder = WideToAnsi(dir.path());
  std::wstring Path(const std::string& name) { return dir / AnsiToWide(name); }
};

TEST_F(QXBaseLogTest, CleaningKeepsTodayAndOtherFamilies) {
  struct Entry {
    std::string name;
    bool kept;
  };
  const Entry entries[] = {
      {Today("app"), true},          {"app_2024-01-03.log", false}, {"app_old.txt", false},
      {"app", false},                {"application_1.log", true},   {"appx_2024-01-03.log", true},
      {"other_2024-01-03.log", true},
  };
  for (const Entry& e : entries) test::WriteFile(Path(e.name), "x");
  CQXBaseLog::CleanOldLogs(folder.c_str(), "app");
  for (const Entry& e : entries) EXPECT_EQ(test::Exists(Path(e.name)), e.kept) << e.name;
}

TEST_F(QXBaseLogTest, BaseWithUnderscoreMatchesNothing) {
  const std::string older = "Install_96_2024-01-04.log";
  test::WriteFile(Path(older), "x");
  CQXBaseLog::CleanOldLogs(folder.c_str(), "Install_96");
  EXPECT_TRUE(test::Exists(Path(older)));
}

TEST_F(QXBaseLogTest, OpensTodaysDatedFile) {
  CQXBaseLog::Instance().InitLogger((folder + "\\Install_96.log").c_str());
  EXPECT_TRUE(test::Exists(Path(Today("Install_96"))));
  EXPECT_FALSE(test::Exists(Path("Install_96.log")));
}

TEST_F(QXBaseLogTest, FileThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  CreateDirectoryW(Path(Today("Install_7")).c_str(), nullptr);  // a folder where the file should be
  test::DebugOutputRecorder recorder;
  CQXBaseLog::Instance().InitLogger((folder + "\\Install_7.log").c_str());
  const auto lines = recorder.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(L"InitLogger: cannot create ", 0), 0u) << lines[0];
}

// The temp folder is the user's: a second name of a file that the elevated
// installer could write and the user could not (a hard link), planted at
// today's name, is replaced by a new file, and that file stays as it was.
// (A symbolic link is refused the same way on Windows; Wine reports its
// links to files as the files themselves, so it cannot show that.)
TEST_F(QXBaseLogTest, HardLinkPlantedAtTodaysNameIsReplacedAndItsFileKept) {
  const std::wstring target = Path("target.dll");
  test::WriteFile(target, "system file");
  const std::wstring today = Path(Today("Install_5"));
  ASSERT_TRUE(CreateHardLinkW(today.c_str(), target.c_str(), nullptr)) << GetLastError();
  CQXBaseLog::Instance().InitLogger((folder + "\\Install_5.log").c_str());
  ASSERT_NE(spdlog::get("both"), nullptr);
  spdlog::get("both")->info("a line of the run");
  spdlog::drop("both");
  EXPECT_EQ(test::ReadFile(target), "system file");
  EXPECT_NE(test::ReadFile(today).find("a line of the run"), std::string::npos);
}

}  // namespace
}  // namespace klp
