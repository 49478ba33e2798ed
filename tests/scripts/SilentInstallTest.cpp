// Silent installs of the stand-in browser with the real configuration and
// install scripts, one after another on one machine (this test program's
// prefix), as a user's machine meets them: a first install, installs over
// it, and the early exits. The payload's programs record their calls in the
// stand-in log; the test prefix's netsh records the firewall rules.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "FileTree.h"
#include "FolderWalk.h"
#include "InstallRun.h"
#include "ProcessRun.h"
#include "StandIn.h"
#include "TestInstallers.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

const std::wstring kInstallDir = ProgramFilesDir() + L"\\Corvo";

// What one step of the scenario below works with, fresh for each step: a
// downloads folder for the installer's copies and the stand-in log of the
// payload programs' calls.
struct InstallStep {
  RunResult Install(const wchar_t* name, const std::wstring& fileName = L"CorvoSetup.exe",
                    const std::wstring& arguments = L"", MessageBoxAnswer answer = Always(IDOK)) {
    return RunInstallerCopy(name, downloads / fileName, arguments, std::move(answer));
  }

  std::string Program(const std::wstring& relative, const std::wstring& arguments) const {
    return ProgramCall(kInstallDir, relative, arguments);
  }

  StandInLog log;
  TempDir downloads;
};

void PackagesForAnotherSystemExplainAndEnd(InstallStep& s) {
  // No ARM64 here. The x64 package is for another system where the
  // installer is no WOW64 process: 32-bit Windows, and the 64-bit build
  // (the package's rule is written for its 32-bit installer); through WOW64
  // it is this system's package.
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  const struct {
    const wchar_t* package;  // KLP_TEST_PACKAGE: the system the package is built for
    std::wstring text;
  } all[] = {
      {L"x64",
       L"\u5f53\u524d\u5b89\u88c5\u5305\u4e0d\u652f\u630132\u4f4d\u64cd\u4f5c\u7cfb\u7edf\uff0c"
       L"\u8bf7\u524d\u5f80\u5b98\u7f51\u4e0b\u8f7d32\u4f4d\u5b89\u88c5\u5305\u3002"},
      {L"arm64",
       L"\u5b89\u88c5\u5305\u4e0d\u652f\u6301\u5f53\u524d\u64cd\u4f5c\u7cfb\u7edf\uff0c"
       L"\u8bf7\u524d\u5f80\u5b98\u7f51\u4e0b\u8f7d\u5b89\u88c5\u5305\u3002"},
  };
  for (const auto& c : all) {
    if (wow64 && c.package == std::wstring(L"x64")) continue;
    SCOPED_TRACE(WideToUtf8(c.package));
    const ScopedEnv package(L"KLP_TEST_PACKAGE", c.package);
    // Silent: nobody is asked whether to open the download page; the
    // question's default, No, is the answer.
    const RunResult result = s.Install(L"install_other_system_package");
    EXPECT_TRUE(result.boxes.empty());
    const std::vector<AnsweredBox> answered = AnsweredBoxes(result);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].text, c.text);
    EXPECT_EQ(answered[0].caption, kProduct);
    EXPECT_EQ(answered[0].answer, L"No");
    EXPECT_FALSE(HasLine(result.Texts(), L"KLPSE_BeforeInstall"));
  }
  EXPECT_FALSE(Exists(kInstallDir));
}

void FirstInstallOnACleanMachine(InstallStep& s) {
  // Another program already owns .dxf; the install only joins its open-with list.
  SetValue(HKEY_CLASSES_ROOT, L".dxf", L"", L"OtherCad.Drawing");
  DeleteFileW(kNetshLog);
  // The user's own keys name a folder of the user's choosing: the elevated
  // install does not take it as an earlier installation's folder.
  const std::wstring usersChoice = L"C:\\Corvo Chosen By The User";
  SetValue(HKEY_CURRENT_USER, kProductKey, L"AppPath", usersChoice);

  const RunResult result = s.Install(L"install_silent");
  EXPECT_TRUE(result.boxes.empty());
  EXPECT_FALSE(Exists(usersChoice));
  const std::vector<std::wstring> trace = result.Texts();
  for (const wchar_t* event : {L"KLPSE_BeforeInit", L"KLPSE_BeforeInstall", L"KLPSE_OnInstall",
                               L"KLPSE_BeforeComplete", L"KLPSE_AfterComplete"}) {
    EXPECT_TRUE(HasLine(trace, event)) << WideToUtf8(event);
  }
  EXPECT_TRUE(HasLine(trace, L"global_install_path=" + kInstallDir));

  // The payload as packed, plus the uninstaller's two scripts.
  const std::wstring installer = s.downloads / L"CorvoSetup.exe";
  std::vector<std::wstring> installed = DescribeTree(ReadTree(kInstallDir), false);
  std::vector<std::wstring> expected = DescribeTree(ReadTree(PayloadDir()), false);
  EXPECT_EQ(ReadFile(kInstallDir + L"\\Uninst.dar0"), ProgramResource(installer, L"LUA", L"GLOBAL_VAR.LUAC"));
  EXPECT_EQ(ReadFile(kInstallDir + L"\\Uninst.dar1"), ProgramResource(installer, L"LUA", L"UNINSTSCRIPT.LUAC"));
  installed.erase(std::remove_if(installed.begin(), installed.end(),
                                 [](const std::wstring& line) { return line.rfind(L"Uninst.", 0) == 0; }),
                  installed.end());
  EXPECT_EQ(installed, expected);
  // The install's record for the uninstaller: every file it put there.
  std::vector<std::string> recorded;
  std::istringstream record(ReadFile(kInstallDir + L"\\Uninst.lst"));
  for (std::string line; std::getline(record, line);) recorded.push_back(line.substr(0, line.find('\r')));
  std::vector<std::string> written = {"Uninst.dar0", "Uninst.dar1", "Uninst.lst"};
  for (const TreeEntry& entry : ReadTree(PayloadDir())) {
    if (!entry.folder) written.push_back(WideToUtf8(entry.path));
  }
  std::sort(recorded.begin(), recorded.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(recorded, written);

  // The product's records in their order, then the custom list's two.
  const struct {
    HKEY hive;
    const std::wstring& key;
    const wchar_t* name;
    std::wstring value;
  } records[] = {
      {HKEY_LOCAL_MACHINE, kProductKey, L"AppPath", L"REG_SZ:" + kInstallDir},
      {HKEY_LOCAL_MACHINE, kProductKey, L"UnionId", L"REG_DWORD:1731"},
      {HKEY_LOCAL_MACHINE, kProductKey, L"OEMUnionId", L"REG_DWORD:3000"},
      {HKEY_LOCAL_MACHINE, kProductKey, L"OemID", L"REG_DWORD:1"},
      {HKEY_LOCAL_MACHINE, kProductKey, L"UserID", L"REG_BINARY:00"},
      {HKEY_CURRENT_USER, kProductKey, L"LockDef", L"REG_DWORD:1"},
      {HKEY_CURRENT_USER, kProductKey, L"AppPath", L"REG_SZ:" + kInstallDir},
      {HKEY_CURRENT_USER, kProductKey, L"UnionId", L"REG_DWORD:1731"},
      {HKEY_CURRENT_USER, kProductKey, L"OEMUnionId", L"REG_DWORD:3000"},
      {HKEY_CURRENT_USER, kProductKey, L"OemID", L"REG_DWORD:1"},
      {HKEY_CURRENT_USER, kProductKey, L"UserID", L"REG_BINARY:00"},
      {HKEY_CURRENT_USER, kProductKey, L"Version", L"REG_DWORD:700060018"},
      {HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayIcon", L"REG_SZ:" + kInstallDir + L"\\CorvoLauncher.exe"},
      {HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", L"REG_SZ:" + kProduct},
      {HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", L"REG_SZ:7.0.6.18"},
      {HKEY_LOCAL_MACHINE, kUninstallKey, L"EstimatedSize", L"REG_DWORD:146824"},
      {HKEY_LOCAL_MACHINE, kUninstallKey, L"NoModify", L"REG_DWORD:1"},
      {HKEY_LOCAL_MACHINE, kUninstallKey, L"NoRepair", L"REG_DWORD:1"},
      {HKEY_LOCAL_MACHINE, kUninstallKey, L"Publisher", L"REG_SZ:Qinghe Software Example Co., Ltd."},
      {HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", L"REG_SZ:\"" + kInstallDir + L"\\Uninstall.exe\""},
      {HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", L"REG_SZ:" + kInstallDir},
      {HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallDate", L"REG_SZ:" + Today()},
      {HKEY_LOCAL_MACHINE, kProductKey, L"UseOldIcon", L"REG_DWORD:1"},
      {HKEY_CURRENT_USER, kProductKey, L"UseOldIcon", L"REG_DWORD:1"},
      // CAD drawings open in the browser.
      {HKEY_CLASSES_ROOT, L"CvCadFile", L"", L"REG_SZ:Corvo CAD Document"},
      {HKEY_CLASSES_ROOT, L"CvCadFile\\DefaultIcon", L"", L"REG_SZ:" + kInstallDir + L"\\Corvo.exe,0"},
      {HKEY_CLASSES_ROOT, L"CvCadFile\\shell\\open\\command", L"",
       L"REG_SZ:\"" + kInstallDir + L"\\Corvo.exe\" \"%1\""},
      {HKEY_CLASSES_ROOT, L".dwg", L"", L"REG_SZ:CvCadFile"},
      {HKEY_CLASSES_ROOT, L".dwg\\OpenWithProgids", L"CvCadFile", L"REG_SZ:"},
      {HKEY_CLASSES_ROOT, L".dxf", L"", L"REG_SZ:OtherCad.Drawing"},
      {HKEY_CLASSES_ROOT, L".dxf\\OpenWithProgids", L"CvCadFile", L"REG_SZ:"},
      {HKEY_CLASSES_ROOT, L".dwf", L"", L"REG_SZ:CvCadFile"},
  };
  for (const auto& r : records) {
    EXPECT_EQ(Value(r.hive, r.key, r.name), r.value) << WideToUtf8(r.key + L" " + r.name);
  }
  // The control registered itself through regsvr32.
  EXPECT_NE(Value(HKEY_CLASSES_ROOT, L"CLSID\\{7117DFC1-AD2A-46C9-80E0-1105FF21F19B}\\InprocServer32", L""), L"-");

  // Shortcuts: desktop and taskbar through the payload's helper, the
  // Start-menu folder by the installer itself.
  const std::wstring lnk = kProduct + L".lnk";
  EXPECT_TRUE(Exists(ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\" + lnk));
  EXPECT_TRUE(Exists(ShellFolder(CSIDL_APPDATA) + L"\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar\\" + lnk));
  const std::wstring menu = ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\" + kProduct;
  EXPECT_TRUE(Exists(menu + L"\\" + lnk));
  EXPECT_TRUE(Exists(menu + L"\\\u5378\u8f7d" + lnk));  // 卸载

  // The control's data seeded for the user.
  const std::wstring userData = ShellFolder(CSIDL_APPDATA) + L"\\CADSoftTools\\CADEditorX 16";
  ExpectSameTree(userData + L"\\Hints", PayloadDir() + L"\\7.0.6.18\\CadEditorX\\Hints", false);
  ExpectSameTree(userData + L"\\lng", PayloadDir() + L"\\7.0.6.18\\CadEditorX\\lng", false);

  // What the payload's programs were asked to do.
  const Lines calls = s.log.Lines();
  EXPECT_EQ(LinesOf(calls, "substat.dll"),
            (Lines{"substat.dll stat_level(2) -> 0", "substat.dll stat_init() -> 1",
                   "substat.dll stat_install_addr(\"udp.corvo.example\", 8100) -> 0",
                   "substat.dll stat_unionid(1731) -> 0", "substat.dll stat_appid(96) -> 0",
                   "substat.dll stat_version_ex(7, 0, 6, 18) -> 0", "substat.dll stat_install(1) -> 0",
                   R"(substat.dll stat_http_post("http://stat.corvo.example/api/InstallStat", null, 0, 1) -> 1)",
                   "substat.dll stat_close(50) -> 0"}));
  EXPECT_EQ(LinesOf(calls, "ShellExtCmd.exe"), Lines{s.Program(L"ShellExt\\ShellExtCmd.exe", L"\"--install\"")});
  EXPECT_EQ(LinesOf(calls, "Corvo.exe"), Lines{s.Program(L"Corvo.exe", L"\"--set-as-default-browser\"")});
  EXPECT_EQ(LinesOf(calls, "CorvoSvr.exe main"), Lines{s.Program(L"CorvoSvr.exe", L"\"-i\"")});
  EXPECT_EQ(LinesOf(calls, "CADEditorLib.ocx"), Lines{"CADEditorLib.ocx DllRegisterServer() -> 0"});
  EXPECT_EQ(LinesOf(calls, "func_helper.dll SendPostHttp"), Lines{});  // not an upgrade
  EXPECT_EQ(LinesOf(calls, "func_helper.dll").size(), 2u);

  // Six inbound rules, all named after the product.
  Lines rules;
  for (const wchar_t* program : {L"CorvoLauncher.exe", L"Corvo.exe", L"CorvoSvr.exe", L"corvo_proxy.exe",
                                 L"CorvoLiveup.exe", L"7.0.6.18\\tools.exe"}) {
    rules.push_back(WideToUtf8(L"advfirewall firewall add rule name=\"" + kProduct +
                               L"\" dir=in action=allow program=\"" + kInstallDir + L"\\" + program +
                               L"\" enable=yes"));
  }
  // Started without waiting, the six may record in any order.
  Lines netsh = ReadLines(kNetshLog);
  for (std::string& line : netsh) line.erase(line.find_last_not_of('\r') + 1);
  std::sort(netsh.begin(), netsh.end());
  std::sort(rules.begin(), rules.end());
  EXPECT_EQ(netsh, rules);

  // The launcher is started at the signed-in user's level, through the shell.
  const std::string launcher = WideToUtf8(kInstallDir + L"\\CorvoLauncher.exe");
  const std::string shell = ReadFile(kExplorerLog);
  EXPECT_NE(shell.find(launcher), std::string::npos) << shell;
  const Lines started = WaitForLines(s.log, "CorvoLauncher.exe main() ");
  EXPECT_EQ(started.size(), 1u);
}

void InstallWithAnotherChannelKeepsTheFirstAndReportsIt(InstallStep& s) {
  // Copied under a channel's file name: the file name asks for 1500, the
  // machine keeps and reports the channel of the first install.
  const RunResult result = s.Install(L"install_silent", L"Corvo_1500.exe");
  EXPECT_TRUE(result.boxes.empty());
  EXPECT_TRUE(HasLine(result.Texts(), L"global_union_id=1500"));
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kProductKey, L"UnionId"), L"REG_DWORD:1731");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kProductKey, L"UnionId"), L"REG_DWORD:1731");
  const Lines calls = s.log.Lines();
  EXPECT_EQ(LinesOf(calls, "substat.dll stat_unionid"), Lines{"substat.dll stat_unionid(1731) -> 0"});
  EXPECT_EQ(LinesOf(calls, "substat.dll stat_install("), Lines{"substat.dll stat_install(3) -> 0"});
  // The running service was removed before its file was replaced.
  EXPECT_EQ(LinesOf(calls, "CorvoSvr.exe main"),
            (Lines{s.Program(L"CorvoSvr.exe", L"\"-uu\""), s.Program(L"CorvoSvr.exe", L"\"-i\"")}));
  // The user's control data stays as it is.
  EXPECT_TRUE(HasLine(result.Texts(), L"SeedCadAppDataTree: keep " + ShellFolder(CSIDL_APPDATA) +
                                          L"\\CADSoftTools\\CADEditorX 16\\Hints"));
}

void ChannelGuardLeavesAnotherChannelsInstallAlone(InstallStep& s) {
  const RunResult result = s.Install(L"install_guarded");
  EXPECT_TRUE(result.boxes.empty());
  EXPECT_FALSE(HasLine(result.Texts(), L"KLPSE_BeforeInstall"));
  EXPECT_EQ(LinesOf(s.log.Lines(), "substat.dll"), Lines{});
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kProductKey, L"UnionId"), L"REG_DWORD:1731");
}

void FileInUseIsSetAsideAndReplaced(InstallStep& s) {
  // Held like a loaded image: readable and renamable, not writable.
  const std::wstring held = kInstallDir + L"\\corvo_proxy.exe";
  UniqueFileHandle handle(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(handle);
  const RunResult result = s.Install(L"install_silent");
  EXPECT_TRUE(result.boxes.empty());
  EXPECT_EQ(ReadFile(held), ReadFile(PayloadDir() + L"\\corvo_proxy.exe"));
  // Renamed into the install's own folder beside the install folder, which
  // goes with it (at the restart, while the file is held): nothing went to
  // the temp folder, no file waits to be replaced.
  const std::vector<std::wstring> trace = result.Texts();
  EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const std::wstring& line) {
    return line.rfind(L"qv Committed the install of " + kInstallDir + L":", 0) == 0 &&
           line.find(L", 0 at the next restart") != std::wstring::npos;
  }));
  EXPECT_TRUE(TransactionFolder().empty());
  ExpectTransactionFoldersGoAtTheRestart(ProgramFilesDir());
  wchar_t temp[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, temp);
  EXPECT_TRUE(FindEntries(temp, L"JsZ*").empty());
}

void UpgradePostsItsProgressAndMakesTheBrowserTheDefault(InstallStep& s) {
  SetValue(HKEY_CURRENT_USER, kProductKey, L"UpdateID", L"42");
  SetValue(HKEY_LOCAL_MACHINE, kProductKey, L"UpdateID", L"7");
  SetValue(HKEY_LOCAL_MACHINE, kProductKey, L"DeviceID", L"dev-1");
  // The file name turns the default-browser step off; the upgrade turns it on.
  const RunResult result = s.Install(L"install_silent", L"CorvoSetup@dfc.exe", L"/upgrade");
  EXPECT_TRUE(result.boxes.empty());
  const Lines calls = s.log.Lines();
  Lines posts;
  for (int stage : {4, 8}) {
    posts.push_back(R"(func_helper.dll SendPostHttp("https://update.corvo.example/api/v1/update/feed", )"
                    R"("{\"schedule\": 42,\"version\": \"7.0.6.18\",\"union\": \"1731\",\"stage\":)" +
                    std::to_string(stage) +
                    R"(,\"level\":1,\"op_code\":1,\"weights\":1,\"describe\": \"install\"}", "96", "dev-1") -> 1)");
  }
  EXPECT_EQ(LinesOf(calls, "func_helper.dll SendPostHttp"), posts);
  EXPECT_EQ(LinesOf(calls, "Corvo.exe"), Lines{s.Program(L"Corvo.exe", L"\"--set-as-default-browser\"")});
}

void DownloaderFindingTheSameVersionOnlyStartsTheBrowser(InstallStep& s) {
  const RunResult result = s.Install(L"install_silent", L"Corvo_12345_duo.exe");
  EXPECT_TRUE(result.boxes.empty());
  EXPECT_FALSE(HasLine(result.Texts(), L"KLPSE_BeforeInstall"));
  // At the signed-in user's level, through the shell, like the launcher.
  EXPECT_EQ(WaitForLines(s.log, "Corvo.exe").size(), 1u);
  EXPECT_EQ(LinesOf(s.log.Lines(), "Corvo.exe main(\"--softid=12345\") ").size(), 1u);
  const std::string shell = ReadFile(kExplorerLog);
  EXPECT_NE(shell.find(WideToUtf8(kInstallDir + L"\\Corvo.exe\" \"--softid=12345\"")), std::string::npos) << shell;
  EXPECT_EQ(LinesOf(s.log.Lines(), "substat.dll"), Lines{});
}

void OlderPackageAsksBeforeItDowngrades(InstallStep& s) {
  const std::wstring question =
      L"\u8bc6\u522b\u5230\u5b89\u88c5\u7248\u672c\u4f4e\u4e8e\u5df2\u5b89\u88c5\u7248\u672c\uff0c"
      L"\u7ee7\u7eed\u5b89\u88c5\u53ef\u80fd\u5bfc\u81f4\u67d0\u4e9b\u529f\u80fd\u65e0\u6cd5\u4f7f\u7528\uff0c"
      L"\u662f\u5426\u653e\u5f03\u5b89\u88c5\uff1f";
  // A silent run asks nobody: it takes Yes, giving up, and nothing changes.
  RunResult result = s.Install(L"install_older_silent");
  EXPECT_TRUE(result.boxes.empty());
  std::vector<AnsweredBox> answered = AnsweredBoxes(result);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].text, question);
  EXPECT_EQ(answered[0].caption, kProduct);
  EXPECT_EQ(answered[0].answer, L"Yes");
  EXPECT_FALSE(HasLine(result.Texts(), L"KLPSE_BeforeInstall"));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kProductKey, L"Version"), L"REG_DWORD:700060018");

  // A person is asked (here before an upgrade wizard that installs by
  // itself): No goes on and installs the older version over the newer one.
  result = s.Install(L"install_older_upgrade", L"CorvoSetup.exe", L"", Always(IDNO));
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].text, question);
  EXPECT_EQ(result.boxes[0].caption, kProduct);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kProductKey, L"Version"), L"REG_DWORD:700050010");
  EXPECT_TRUE(Exists(kInstallDir + L"\\7.0.5.10\\substat.dll"));

  // The newer package over it asks nothing and removes the older version folder.
  result = s.Install(L"install_silent");
  EXPECT_TRUE(result.boxes.empty());
  EXPECT_FALSE(Exists(kInstallDir + L"\\7.0.5.10"));
  EXPECT_TRUE(Exists(kInstallDir + L"\\7.0.6.18\\substat.dll"));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kProductKey, L"Version"), L"REG_DWORD:700060018");
}

// The installs share the machine, one after another as a user's machine
// meets them: each step starts from what the earlier ones left, the first
// from a clean machine. So they are one test, whose steps keep this order
// whatever filter or order the run is given.
TEST(SilentInstallTest, OneMachineFromCleanThroughReinstallsAndADowngrade) {
  const struct {
    const char* name;
    void (*run)(InstallStep&);
  } steps[] = {
      {"PackagesForAnotherSystemExplainAndEnd", PackagesForAnotherSystemExplainAndEnd},
      {"FirstInstallOnACleanMachine", FirstInstallOnACleanMachine},
      {"InstallWithAnotherChannelKeepsTheFirstAndReportsIt", InstallWithAnotherChannelKeepsTheFirstAndReportsIt},
      {"ChannelGuardLeavesAnotherChannelsInstallAlone", ChannelGuardLeavesAnotherChannelsInstallAlone},
      {"FileInUseIsSetAsideAndReplaced", FileInUseIsSetAsideAndReplaced},
      {"UpgradePostsItsProgressAndMakesTheBrowserTheDefault", UpgradePostsItsProgressAndMakesTheBrowserTheDefault},
      {"DownloaderFindingTheSameVersionOnlyStartsTheBrowser", DownloaderFindingTheSameVersionOnlyStartsTheBrowser},
      {"OlderPackageAsksBeforeItDowngrades", OlderPackageAsksBeforeItDowngrades},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    InstallStep s;
    step.run(s);
  }
}

}  // namespace
}  // namespace klp::test
