// The other roads of the install step, each into its own folder: a full
// package that carries a build per processor, a payload without the
// shortcut helper, and a configuration that overwrites the stored channel,
// wants the log folders and gives the Start-menu option as a number.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "InstallRun.h"
#include "StandIn.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

const std::wstring kLink = kProduct + L".lnk";

std::wstring DesktopLink() { return ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\" + kLink; }
std::wstring MenuFolder() { return ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\" + kProduct; }

// Each case looks for the shortcuts that it made itself.
void RemoveShortcuts() {
  DeleteFileW(DesktopLink().c_str());
  DeleteFileW((MenuFolder() + L"\\" + kLink).c_str());
  DeleteFileW((MenuFolder() + L"\\\u5378\u8f7d" + kLink).c_str());  // 卸载
  RemoveDirectoryW(MenuFolder().c_str());
}

class InstallVariantsTest : public testing::Test {
 protected:
  void SetUp() override { RemoveShortcuts(); }

  RunResult Install(const wchar_t* name, const std::wstring& fileName, const std::wstring& folder) {
    const RunResult result = RunInstallerCopy(name, downloads_ / fileName, L"\"/d=" + folder + L"\"");
    EXPECT_TRUE(result.boxes.empty());
    EXPECT_TRUE(HasLine(result.Texts(), L"global_install_path=" + folder));
    return result;
  }

  StandInLog log_;
  TempDir downloads_;
};

TEST_F(InstallVariantsTest, FullPackageInstallsTheBuildForThisSystem) {
  const std::wstring folder = L"C:\\Corvo Full";
  Install(L"install_full_package", L"CorvoSetup.exe", folder);
  // A 64-bit process is no WOW64 process, so the x86 build is chosen: the
  // package's rule is written for its 32-bit installer.
  EXPECT_EQ(ReadFile(folder + L"\\build.txt"), "setup_x86");
  EXPECT_EQ(ReadFile(folder + L"\\Corvo.exe"), ReadFile(PayloadDir() + L"\\Corvo.exe"));
  EXPECT_EQ(ReadFile(folder + L"\\Uninstall.exe"), ReadFile(PayloadDir() + L"\\Uninstall.exe"));
  EXPECT_FALSE(Exists(folder + L"\\setup_x86"));
  // The temporary unpack folder is gone again.
  wchar_t temp[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, temp);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((std::wstring(temp) + L"app*.tmp").c_str(), &found);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << WideToUtf8(found.cFileName);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), L"REG_SZ:" + folder);
}

TEST_F(InstallVariantsTest, WithoutTheHelperOnlyTheStartMenuShortcutsAreMade) {
  const std::wstring folder = L"C:\\Corvo NoHelper";
  Install(L"install_without_helper", L"CorvoSetup.exe", folder);
  EXPECT_FALSE(Exists(DesktopLink()));
  EXPECT_TRUE(Exists(MenuFolder() + L"\\" + kLink));
  EXPECT_TRUE(Exists(MenuFolder() + L"\\\u5378\u8f7d" + kLink));
  EXPECT_EQ(LinesOf(log_.Lines(), "func_helper.dll"), Lines{});
}

TEST_F(InstallVariantsTest, CoveringInstallOverwritesTheChannels) {
  // An earlier install stored other channels; this package takes 1500 from
  // its file name and 3005 as its OEM channel, and overwrites both.
  for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    DWORD id = 1731;
    ASSERT_EQ(RegSetKeyValueW(hive, kProductKey.c_str(), L"UnionId", REG_DWORD, &id, sizeof id), ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(hive, kProductKey.c_str(), L"OEMUnionId", REG_DWORD, &id, sizeof id), ERROR_SUCCESS);
  }
  const std::wstring folder = L"C:\\Corvo Covering";
  Install(L"install_covering", L"Corvo_1500_x-3005.exe", folder);
  for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    EXPECT_EQ(Value(hive, kProductKey, L"UnionId"), L"REG_DWORD:1500");
    EXPECT_EQ(Value(hive, kProductKey, L"OEMUnionId"), L"REG_DWORD:3005");
  }
  EXPECT_EQ(ReadFile(folder + L"\\custom_uid.dat"), "1500");
  EXPECT_TRUE(Exists(folder + L"\\log"));
  EXPECT_TRUE(Exists(folder + L"\\ZipUpdater\\log"));
  // The option is the number 1, not the boolean: no Start-menu folder.
  EXPECT_FALSE(Exists(MenuFolder()));
  EXPECT_TRUE(Exists(DesktopLink()));
  // The report carries the channel stored before this install.
  EXPECT_EQ(LinesOf(log_.Lines(), "substat.dll stat_unionid"), Lines{"substat.dll stat_unionid(1731) -> 0"});
}

TEST_F(InstallVariantsTest, FileInUseOnAnotherDriveThanTempIsMovedBesideTheInstallFolder) {
  const std::wstring folder = L"C:\\Corvo Drive";
  Install(L"install_without_helper", L"CorvoSetup.exe", folder);
  // The temp folder on Z:, the install on C:: a file moved aside must stay
  // on C:, so it goes to a folder beside the install folder.
  const std::wstring temp = BuildDir() + L"\\install-variants-temp";
  CreateDirectoryW(temp.c_str(), nullptr);
  ScopedEnv tmp(L"TMP", temp.c_str());
  ScopedEnv tempEnv(L"TEMP", temp.c_str());
  const std::wstring held = folder + L"\\corvo_proxy.exe";
  UniqueFileHandle handle(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(handle);
  const RunResult result = Install(L"install_without_helper", L"CorvoSetup.exe", folder);
  EXPECT_TRUE(HasLine(result.Texts(), L"Lua_UnCompress7z failed " + held));
  EXPECT_EQ(ReadFile(held), ReadFile(PayloadDir() + L"\\corvo_proxy.exe"));
  // The moved file is still held here, so the folder outlives the install
  // and is marked for removal at the next restart.
  const std::wstring pending =
      Value(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", L"PendingFileRenameOperations");
  EXPECT_NE(pending.find(L"\\??\\C:\\del_reboot|"), std::wstring::npos) << WideToUtf8(pending);
  WIN32_FIND_DATAW found;
  UniqueFindHandle find(FindFirstFileW((temp + L"\\JsZ*").c_str(), &found));
  EXPECT_FALSE(find) << "nothing moved to the temp folder";
}

}  // namespace
}  // namespace klp::test
