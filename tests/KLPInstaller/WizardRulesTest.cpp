/*
 * Calls the wizard's rules directly with fixed inputs and compares the results: how a picked
 * folder becomes an install path, what the disk space text and progress interval come to, which
 * image of an icon file is used, and which window sizes count as a change of scale. The tests
 * share no state, so their order is free; the icon test alone reads a file from the source tree.
 */
#include "WizardRules.h"
#include "IconImage.h"

#include <gtest/gtest.h>

#include "TestPaths.h"

namespace klp {
namespace {

TEST(WizardRulesTest, PickedFolderGetsTheProductFolderUnlessItIsIt) {
  struct Case {
    const wchar_t* chosen;
    const wchar_t* expected;
  } cases[] = {
      {L"D:\\Apps", L"D:\\Apps\\Corvo"},
      {L"D:\\Apps\\Corvo", L"D:\\Apps\\Corvo"},
      {L"D:\\", L"D:\\Corvo"},
      {L"D:\\Apps\\corvo", L"D:\\Apps\\corvo\\Corvo"},  // the comparison is case-sensitive
      {L"D:/Apps/", L"D:/Apps/Corvo"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinBaseFolder(c.chosen, L"Corvo"), c.expected) << c.chosen;
  EXPECT_TRUE(CheckDir(L"Corvo", L"Corvo")) << "no separator: the whole text";
  EXPECT_TRUE(CheckDir(L"C:\\x/Corvo", L"Corvo"));
  // The name is compared with what follows the last separator; here that is empty, so the folder
  // does not count as the product's.
  EXPECT_FALSE(CheckDir(L"C:\\Corvo\\", L"Corvo"));
}

TEST(WizardRulesTest, InstallPathLosesOneTrailingBackslashButADriveRootKeepsIt) {
  EXPECT_EQ(NormaliseInstallPath(L"C:\\Program Files\\Corvo\\"), L"C:\\Program Files\\Corvo");
  EXPECT_EQ(NormaliseInstallPath(L"C:\\Corvo\\\\"), L"C:\\Corvo\\");
  EXPECT_EQ(NormaliseInstallPath(L"C:\\"), L"C:\\");
  EXPECT_EQ(NormaliseInstallPath(L"C:\\Corvo"), L"C:\\Corvo");
  // 3 + 300 characters go in and 260 come out: an overlong path is cut, not refused.
  EXPECT_EQ(NormaliseInstallPath(L"C:\\" + std::wstring(300, L'a')).size(), static_cast<size_t>(MAX_PATH));
}

TEST(WizardRulesTest, DiskSpaceAndElapseUseTheShippedNumbers) {
  // 150347776 / (1024 * 1024) = 143.383, shown with two decimals.
  EXPECT_EQ(DiskSpaceMessage(150347776), L"磁盘剩余可用空间不足,安装程序需要143.38MB的空间来完成安装！");
  EXPECT_EQ(ProgressElapse(146223007), 452);
  EXPECT_EQ(ProgressElapse(0), 0);
}

TEST(WizardRulesTest, IconImageIsTheEntryOfTheAskedSizeOrTheFirst) {
  const std::string ico = test::ReadFile(test::SourceDir() + L"\\installer\\res\\icons\\corvo.ico");
  // 6 bytes of file header and 16 of the first directory entry; the offset read below from bytes
  // 18 to 21 needs them.
  ASSERT_GT(ico.size(), 22u);
  const uint8_t* image = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(PickIconImage(ico.data(), ico.size(), 256, &image, &length));
  EXPECT_EQ(memcmp(image, "\x89PNG", 4), 0) << "the 256-pixel image is stored as PNG";
  const uint8_t* small = nullptr;
  ASSERT_TRUE(PickIconImage(ico.data(), ico.size(), 64, &small, &length));
  EXPECT_NE(small, image);
  const uint8_t* fallback = nullptr;
  ASSERT_TRUE(PickIconImage(ico.data(), ico.size(), 100, &fallback, &length));
  const auto* bytes = reinterpret_cast<const uint8_t*>(ico.data());
  const uint32_t firstOffset = bytes[18] | bytes[19] << 8 | bytes[20] << 16 | static_cast<uint32_t>(bytes[21]) << 24;
  EXPECT_EQ(fallback, bytes + firstOffset);
  EXPECT_FALSE(PickIconImage(ico.data(), 5, 64, &image, &length)) << "shorter than a header";
  std::string cursor = ico;
  cursor[2] = 2;
  EXPECT_FALSE(PickIconImage(cursor.data(), cursor.size(), 64, &image, &length)) << "type 2 is a cursor file";
}

TEST(WizardRulesTest, SizeLockAcceptsOnlyAScaleStepWithinTheTolerance) {
  struct Case {
    int width, height;
    bool accepted;
  } cases[] = {
      {800, 625, true},   // 96 to 120
      {803, 621, true},   // within 8
      {810, 625, false},  // too wide
      {960, 750, true},   // 96 to 144
      {512, 400, true},   // 120 to 96 from the saved size
      {700, 500, false},  // not a scale step
      {0, 625, false},
  };
  // 640x500 times 120/96 is 800x625, so 803x621 is off by 3 and 4 and passes, while 810 is off by
  // 10 and fails.
  for (const Case& c : cases) EXPECT_EQ(AcceptScaledSize(640, 500, c.width, c.height, 8), c.accepted) << c.width;
}

}  // namespace
}  // namespace klp
