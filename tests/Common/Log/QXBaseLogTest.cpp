#include "QXBaseLog.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "DebugOutputRecorder.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp {
namespace {

std::wstring Today(const std::wstring& base) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t name[MAX_PATH];
  _snwprintf(name, MAX_PATH - 1, L"%s_%d-%02d-%02d.log", base.c_str(), now.wYear, now.wMonth, now.wDay);
  return name;
}

// The logs lie in a folder whose name no ANSI code page holds whole, as a
// user's temp folder does when the account is named in another script.
class QXBaseLogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)); }
  void TearDown() override { spdlog::drop("both"); }
  test::TempDir dir;
  std::wstring folder = dir / L"\u5f20\u4e09 \u0416\u0443\u0440\u043d\u0430\u043b Zo\u00eb";
  std::wstring Path(const std::wstring& name) { return folder + L"\\" + name; }
};

// Only "<base>_<YYYY-MM-DD>.log" of the family is an older log; a base that
// holds "_" itself, as every run log's does, is matched whole.
TEST_F(QXBaseLogTest, CleaningRemovesOnlyOlderDatedLogsOfTheFamily) {
  struct Entry {
    std::wstring name;
    bool folder;
    bool kept;
  };
  const Entry entries[] = {
      {Today(L"Install_96"), false, true},
      {L"Install_96_2024-01-03.log", false, false},
      {L"Install_96_1999-12-31.log", false, false},
      {L"Install_960_2024-01-03.log", false, true},   // another application's
      {L"Install_2024-01-03.log", false, true},       // the family "Install"
      {L"Uninstall_96_2024-01-03.log", false, true},
      {L"Install_96_notes.txt", false, true},
      {L"Install_96.log", false, true},
      {L"Install_96_2024-01-03.txt", false, true},
      {L"Install_96_2024-01-03.log.bak", false, true},
      {L"Install_96_2024-1-03.log", false, true},     // not a date as the log writes it
      {L"Install_96_2024-13-03.log", false, true},
      {L"Install_96_2024-01-32.log", false, true},
      {L"Install_96_2024-01-0x.log", false, true},
      {L"\u5f20_2024-01-03.log", false, true},
      {L"Install_96_2024-01-02.log", true, true},     // a folder of that name is not a log
  };
  for (const Entry& e : entries) {
    if (e.folder) {
      ASSERT_TRUE(CreateDirectoryW(Path(e.name).c_str(), nullptr));
      test::WriteFile(Path(e.name) + L"\\inside.txt", "x");
    } else {
      test::WriteFile(Path(e.name), "x");
    }
  }
  CQXBaseLog::CleanOldLogs(folder, L"Install_96");
  for (const Entry& e : entries) EXPECT_EQ(test::Exists(Path(e.name)), e.kept) << WideToUtf8(e.name);
  EXPECT_TRUE(test::Exists(Path(L"Install_96_2024-01-02.log\\inside.txt")));
}

// A link with an older log's name (the test bed made C:\\Install_42_2024-01-05.log
// a link to C:\\klp-log-link-target) goes as a link, if at all: the folder it
// points at keeps its files. (Windows removes the link; Wine cannot remove a
// link to a folder that holds files.)
TEST(QXBaseLogLinkTest, LinkWithAnOlderLogsNameIsNeverFollowed) {
  const std::wstring link = L"C:\\Install_42_2024-01-05.log";
  const std::wstring target = L"C:\\klp-log-link-target";
  CreateDirectoryW(target.c_str(), nullptr);
  test::WriteFile(target + L"\\keep.txt", "x");
  ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "made by tests/wine-run";
  CQXBaseLog::CleanOldLogs(L"C:", L"Install_42");
  EXPECT_EQ(test::ReadFile(target + L"\\keep.txt"), "x");
}

TEST_F(QXBaseLogTest, OpensTodaysDatedFile) {
  CQXBaseLog::Instance().InitLogger(Path(L"Install_96.log"));
  CQXBaseLog::Instance().Write(L"\u5f20\u4e09");
  EXPECT_NE(test::ReadFile(Path(Today(L"Install_96"))).find("\xe5\xbc\xa0\xe4\xb8\x89\r\n"), std::string::npos);
  EXPECT_FALSE(test::Exists(Path(L"Install_96.log")));
}

TEST_F(QXBaseLogTest, FileThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  CreateDirectoryW(Path(Today(L"Install_7")).c_str(), nullptr);  // a folder where the file should be
  test::DebugOutputRecorder recorder;
  CQXBaseLog::Instance().InitLogger(Path(L"Install_7.log"));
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
  const std::wstring target = Path(L"target.dll");
  test::WriteFile(target, "system file");
  const std::wstring today = Path(Today(L"Install_5"));
  ASSERT_TRUE(CreateHardLinkW(today.c_str(), target.c_str(), nullptr)) << GetLastError();
  CQXBaseLog::Instance().InitLogger(Path(L"Install_5.log"));
  ASSERT_NE(spdlog::get("both"), nullptr);
  spdlog::get("both")->info("a line of the run");
  spdlog::drop("both");
  EXPECT_EQ(test::ReadFile(target), "system file");
  EXPECT_NE(test::ReadFile(today).find("a line of the run"), std::string::npos);
}

// A local time of this machine (the log's clock).
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// A run that crosses midnight: each line goes into the file of its own day,
// and the new day's file is opened as safely as the first (a second name of
// another file planted there is replaced, that file kept).
TEST_F(QXBaseLogTest, LinesAfterMidnightGoIntoTheNewDaysFile) {
  const std::wstring target = Path(L"target.dll");
  test::WriteFile(target, "system file");
  const std::wstring dayOne = Path(L"Install_8_2031-05-09.log");
  const std::wstring dayTwo = Path(L"Install_8_2031-05-10.log");
  ASSERT_TRUE(CreateHardLinkW(dayTwo.c_str(), target.c_str(), nullptr)) << GetLastError();
  CQXBaseLog::Instance().InitLogger(Path(L"Install_8.log"));
  const auto logger = spdlog::get("both");
  ASSERT_NE(logger, nullptr);
  logger->log(LocalTime(2031, 5, 9, 23, 59, 59), spdlog::source_loc{}, spdlog::level::info, "before midnight");
  logger->log(LocalTime(2031, 5, 10, 0, 0, 1), spdlog::source_loc{}, spdlog::level::info, "after midnight");
  logger->log(LocalTime(2031, 5, 10, 0, 0, 2), spdlog::source_loc{}, spdlog::level::info, "later on");
  spdlog::drop("both");
  const std::string one = test::ReadFile(dayOne);
  const std::string two = test::ReadFile(dayTwo);
  EXPECT_NE(one.find("[2031-05-09 23:59:59.000]"), std::string::npos) << one;
  EXPECT_NE(one.find("before midnight"), std::string::npos) << one;
  EXPECT_EQ(one.find("after"), std::string::npos) << one;
  EXPECT_NE(two.find("after midnight"), std::string::npos) << two;
  EXPECT_NE(two.find("later on"), std::string::npos) << two;
  EXPECT_EQ(two.find("before"), std::string::npos) << two;
  EXPECT_EQ(test::ReadFile(target), "system file");
}

}  // namespace
}  // namespace klp
