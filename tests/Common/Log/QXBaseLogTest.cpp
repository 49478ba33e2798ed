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
  EXPECT_EQ(lines[0].rfind(L"Failed opening file ", 0), 0u) << lines[0];
}

}  // namespace
}  // namespace klp
