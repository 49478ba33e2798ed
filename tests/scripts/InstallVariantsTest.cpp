// The other roads of the install step, each into its own folder: a full
// package that carries a build per processor, a payload without the
// shortcut helper, and a configuration that overwrites the stored channel,
// wants the log folders and gives the Start-menu option as a number.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "FolderWalk.h"
#include "InstallRun.h"
#include "PendingRenames.h"
#include "StandIn.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

const std::wstring kLink = kProduct + L".lnk";
// A folder of the user's that a link named like the old move-aside folder
// points at.
const std::wstring kVictim = L"C:\\Users Own Folder";

bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Every path of the renames and deletions queued for the next restart, in
// order (a deletion's empty target left out).
std::vector<std::wstring> PendingPaths() {
  std::vector<std::wstring> paths;
  for (const PendingRename& rename : PendingRenames()) {
    paths.push_back(rename.source);
    if (!rename.target.empty()) paths.push_back(rename.target);
  }
  return paths;
}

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
  // The package's rule is written for its 32-bit installer: the x64 build
  // on 64-bit Windows (a WOW64 process), the x86 build on 32-bit Windows
  // and for a 64-bit installer, which is no WOW64 process.
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  EXPECT_EQ(ReadFile(folder + L"\\build.txt"), wow64 ? "setup_x64" : "setup_x86");
  EXPECT_EQ(ReadFile(folder + L"\\Corvo.exe"), ReadFile(PayloadDir() + L"\\Corvo.exe"));
  EXPECT_EQ(ReadFile(folder + L"\\Uninstall.exe"), ReadFile(PayloadDir() + L"\\Uninstall.exe"));
  EXPECT_FALSE(Exists(folder + L"\\setup_x86"));
  // The temporary unpack folder is gone again.
  wchar_t temp[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, temp);
  const std::vector<FolderEntry> unpacked = FindEntries(temp, L"app*.tmp");
  EXPECT_TRUE(unpacked.empty()) << WideToUtf8(unpacked.empty() ? L"" : unpacked[0].name());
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

// A file in use is set aside in the install's own new folder beside the
// install folder, on its drive whatever drive the temp folder is on, and
// never in a folder that someone prepared: here a link named like the old
// move-aside folder, which points at a folder of the user's.
TEST_F(InstallVariantsTest, FileInUseIsSetAsideInAFolderOfTheInstallsOwn) {
  const std::wstring folder = L"C:\\Corvo Drive";
  // The test bed made C:\\del_reboot a link to kVictim (KLP_PREFIX_LINKS).
  CreateDirectoryW(kVictim.c_str(), nullptr);
  WriteFile(kVictim + L"\\keep.txt", "the user's");
  ASSERT_TRUE(IsLink(L"C:\\del_reboot"));
  Install(L"install_without_helper", L"CorvoSetup.exe", folder);
  const std::wstring temp = BuildDir() + L"\\install-variants-temp";
  CreateDirectoryW(temp.c_str(), nullptr);
  ScopedEnv tmp(L"TMP", temp.c_str());
  ScopedEnv tempEnv(L"TEMP", temp.c_str());
  const std::wstring held = folder + L"\\corvo_proxy.exe";
  WriteFile(held, "an older build");
  UniqueFileHandle handle(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(handle);
  Install(L"install_without_helper", L"CorvoSetup.exe", folder);
  EXPECT_EQ(ReadFile(held), ReadFile(PayloadDir() + L"\\corvo_proxy.exe"));
  EXPECT_EQ(ReadFile(kVictim + L"\\keep.txt"), "the user's");
  EXPECT_TRUE(FindEntries(temp, L"JsZ*").empty()) << "nothing moved to the temp folder";
  ExpectTransactionFoldersGoAtTheRestart(L"C:\\");
  for (const std::wstring& path : PendingPaths()) EXPECT_EQ(path.find(L"del_reboot"), std::wstring::npos);
}

// A file held without delete sharing (a virus scanner, an indexer) cannot
// be renamed: a hold of a moment is over before the commit renames the
// file, and one that lasts is replaced at the next restart. The install
// completes either way.
TEST_F(InstallVariantsTest, AHeldFileIsReplacedNowOrAtTheRestart) {
  const std::wstring folder = L"C:\\Corvo Held";
  Install(L"install_without_helper", L"CorvoSetup.exe", folder);
  const std::wstring held = folder + L"\\corvo_proxy.exe";
  struct Case {
    const char* name;
    DWORD holdMs;  // INFINITE: for the whole install
    bool installed;
  } cases[] = {{"held for a moment", 1500, true}, {"held until the restart", INFINITE, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(held, "an older build");
    UniqueFileHandle handle(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(handle);
    std::thread release;
    if (c.holdMs != INFINITE) release = std::thread([&] { Sleep(c.holdMs); handle.reset(); });
    const RunResult result = RunInstallerCopy(L"install_without_helper", downloads_ / L"CorvoSetup.exe",
                                              L"\"/d=" + folder + L"\"");
    if (release.joinable()) release.join();
    handle.reset();
    EXPECT_TRUE(AnsweredBoxes(result).empty());
    EXPECT_TRUE(HasLine(result.Texts(), L"KLPSE_BeforeComplete"));
    const std::vector<std::wstring> pending = PendingPaths();
    const bool waits = std::find(pending.begin(), pending.end(), L"!\\??\\" + held) != pending.end();
    if (c.installed) {
      EXPECT_EQ(ReadFile(held), ReadFile(PayloadDir() + L"\\corvo_proxy.exe"));
      EXPECT_FALSE(waits);
    } else {
      EXPECT_EQ(ReadFile(held), "an older build");
      EXPECT_TRUE(waits) << testing::PrintToString(pending);
      EXPECT_TRUE(HasLine(result.Texts(), L"a file in use is replaced at the next restart: the restart finishes the install"));
    }
    ForgetPendingRenames();
  }
}

// A folder that another account could shape is refused as the install
// folder: whoever made a link on the way chose where the product and its
// service land, and whoever may change the folder or rename it could swap
// what the installer registers after writing it.
TEST_F(InstallVariantsTest, FolderOthersCouldShapeIsRefused) {
  // The test bed made the link (KLP_PREFIX_LINKS).
  const std::wstring target = L"C:\\Corvo Link Target";
  CreateDirectoryW(target.c_str(), nullptr);
  ASSERT_TRUE(IsLink(L"C:\\Corvo Link"));
  const std::wstring open = L"C:\\Corvo Open";
  ASSERT_TRUE(LetEveryoneChange(open));
  const struct {
    const char* name;
    std::wstring folder;
    std::wstring landing;  // where the product would have landed
  } cases[] = {
      {"a link", L"C:\\Corvo Link", target},
      {"a link on the way", L"C:\\Corvo Link\\Corvo", target + L"\\Corvo"},
      {"a folder every user may change", open, open},
      {"a folder in a folder where every user may delete", open + L"\\Corvo", open + L"\\Corvo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = RunInstallerCopy(L"install_without_helper", downloads_ / L"CorvoSetup.exe",
                                              L"\"/d=" + c.folder + L"\"");
    EXPECT_TRUE(result.boxes.empty()) << "a silent run shows no box";
    const std::vector<AnsweredBox> answered = AnsweredBoxes(result);
    std::wstring trace;
    for (const std::wstring& line : result.Texts()) trace += line + L"\n";
    ASSERT_EQ(answered.size(), 1u) << WideToUtf8(trace);
    EXPECT_EQ(answered[0].text, L"\u5b89\u88c5\u8def\u5f84\u975e\u6cd5\uff0c\u8bf7\u91cd\u65b0\u4fee\u6539\uff01");
    EXPECT_FALSE(HasLine(result.Texts(), L"KLPSE_OnInstall"));
    EXPECT_FALSE(Exists(c.landing + L"\\Corvo.exe"));
  }
}

// The old layout's names (chrome.dll, locales, theme, ...) are removed only
// from a folder that held the product before: in any other folder they are
// somebody else's.
TEST_F(InstallVariantsTest, OldLayoutNamesStayInAFolderThatDidNotHoldTheProduct) {
  const std::wstring folder = L"C:\\Someone Elses Tools";
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + L"\\theme").c_str(), nullptr);
  WriteFile(folder + L"\\theme\\dark.css", "theirs");
  WriteFile(folder + L"\\chrome.dll", "theirs");
  Install(L"install_without_helper", L"CorvoSetup.exe", folder);
  EXPECT_EQ(ReadFile(folder + L"\\theme\\dark.css"), "theirs");
  EXPECT_EQ(ReadFile(folder + L"\\chrome.dll"), "theirs");
  // Installed once more, the folder holds the product: now they go, a file
  // held open at the next restart. Silent, nobody is asked about it: the
  // Abort/Retry/Ignore question is answered with Ignore.
  WriteFile(folder + L"\\chrome_elf.dll", "held");
  UniqueFileHandle held(CreateFileW((folder + L"\\chrome_elf.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  const RunResult result = Install(L"install_without_helper", L"CorvoSetup.exe", folder);
  EXPECT_FALSE(Exists(folder + L"\\theme"));
  EXPECT_FALSE(Exists(folder + L"\\chrome.dll"));
  const std::vector<AnsweredBox> answered = AnsweredBoxes(result);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_NE(answered[0].text.find(folder + L"\\chrome_elf.dll"), std::wstring::npos) << WideToUtf8(answered[0].text);
  EXPECT_EQ(answered[0].answer, L"Ignore");
  const std::vector<std::wstring> pending = PendingPaths();
  EXPECT_NE(std::find(pending.begin(), pending.end(), L"\\??\\" + folder + L"\\chrome_elf.dll"), pending.end())
      << testing::PrintToString(pending);
}

// Programs are ended only when they run from the install folder: another
// vendor's program that shares a name with one of the browser's keeps going.
TEST_F(InstallVariantsTest, ForeignProgramOfTheSameNameKeepsRunning) {
  const std::wstring other = L"C:\\Other Vendor";
  CreateDirectoryW(other.c_str(), nullptr);
  const std::wstring program = other + L"\\Recorder.exe";
  ASSERT_TRUE(CopyFileW(FixturePath(L"recorder.exe").c_str(), program.c_str(), FALSE));
  ChildProcess running(program, L"--window=KlpOtherVendor");
  ASSERT_TRUE(running.started());
  ASSERT_TRUE(WaitUntil([] { return FindWindowW(L"KlpOtherVendor", nullptr) != nullptr; }, 10000));

  Install(L"install_without_helper", L"CorvoSetup.exe", L"C:\\Corvo Names");
  EXPECT_TRUE(running.Running()) << "the other program was ended";
}

}  // namespace
}  // namespace klp::test
