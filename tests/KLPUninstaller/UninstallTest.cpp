// The uninstaller against real installs of the stand-in payload: the shipped
// configuration, install and uninstall scripts, packed by this build, run
// the way a user or a management tool runs them. All tests of this program
// share one prefix; each leaves the product uninstalled.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "ChildProcess.h"
#include "FolderWalk.h"
#include "MachineSnapshot.h"
#include "PendingRenames.h"
#include "RegistryRead.h"
#include "StandIn.h"
#include "TestInstallers.h"
#include "TestPaths.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

constexpr wchar_t kInstaller[] = L"uninstall_product";
constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvo";
constexpr wchar_t kProductKey[] = L"SOFTWARE\\Corvo";

// What a round trip leaves behind, and why.
const std::vector<AllowedChange> kLeftBehind = {
    {L"file C:\\users\\*\\Temp\\Install_96_*.log*", "the installer's dated log (deleted with old logs by the next run)"},
    {L"file C:\\users\\*\\Temp\\Uninstall_96_*.log*", "the uninstaller's dated log"},
    {L"* C:\\windows\\Temp\\Cvu*.tmp*",
     "the running uninstaller, moved out of the install folder into a folder of its own until the restart"},
    {L"value HKLM\\SYSTEM\\*\\Control\\Session Manager\\[PendingFileRenameOperations]=*",
     "deletions at the next restart (the moved uninstaller)"},
    {L"* C:\\users\\*\\AppData\\Roaming\\CADSoftTools*", "the user's own CAD data, kept on purpose"},
    {L"file C:\\ProgramData\\CorvoStandIn*", "the stand-in payload's call log (test double)"},
    {L"file C:\\klp-netsh.log *", "the test prefix's netsh stand-in's record of the firewall commands"},
    {L"file C:\\users\\*\\Temp\\klptest_*", "this test's own temporary folders"},
    {L"* HKCU\\Console*", "Wine's console defaults, written when the first console program (netsh) runs"},
    {L"file C:\\users\\*\\AppData\\Roaming\\Microsoft\\Internet Explorer\\*",
     "the shell's taskbar pin folders, made by the helper library where Wine has none (Windows has them)"},
    {L"* HKLM\\Hardware\\*", "volatile hardware description, rebuilt at every start"},
    {L"value HKLM\\System\\*\\Control\\ServiceCurrent\\*", "the service manager's start counter"},
};

std::wstring RegText(HKEY root, const wchar_t* key, const wchar_t* value) {
  return ReadRegString(root, key, value).value_or(L"");
}

std::wstring DesktopShortcut() { return ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\青禾双核浏览器.lnk"; }

std::wstring StartMenuFolder() { return ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\青禾双核浏览器"; }

class UninstallTest : public ::testing::Test {
 protected:
  // Installs silently; gives the install folder.
  std::wstring Install(const std::wstring& arguments = L"") {
    RunResult run = RunTestInstaller(kInstaller, arguments);
    ExpectEndedWithZero(run);
    for (const SeenBox& box : run.boxes) ADD_FAILURE() << "box " << WideToUtf8(box.caption) << ": " << WideToUtf8(box.text);
    const std::wstring folder = RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation");
    EXPECT_FALSE(folder.empty());
    return folder;
  }

  // Runs a command line as a management tool runs QuietUninstallString.
  RunResult Run(const std::wstring& commandLine, MessageBoxAnswer answer = Always(IDOK)) {
    return RunExpectingZero(commandLine, std::move(answer), 60000);
  }

  RunResult UninstallSilently(const std::wstring& folder) {
    RunResult run = Run(L"\"" + folder + L"\\Uninstall.exe\" /S");
    EXPECT_TRUE(run.boxes.empty());
    return run;
  }

  void ExpectProductGone(const std::wstring& folder) {
    EXPECT_FALSE(Exists(folder)) << WideToUtf8(folder);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      EXPECT_TRUE(RegKeyAbsent(root, kProductKey));
      EXPECT_TRUE(RegKeyAbsent(root, kUninstallKey));
    }
    EXPECT_TRUE(RegKeyAbsent(HKEY_CLASSES_ROOT, L"CvCadFile"));
    EXPECT_TRUE(RegKeyAbsent(HKEY_CLASSES_ROOT, L".dwg"));
    EXPECT_FALSE(ServiceInstalled());
    EXPECT_FALSE(Exists(DesktopShortcut()));
    EXPECT_FALSE(Exists(StartMenuFolder()));
  }

  void TearDown() override { ForgetPendingRenames(); }
};

struct RoundTrip {
  const char* name;
  const wchar_t* folder;  // nullptr: the default install folder
};

// The default folder, and one named in scripts that no ANSI code page holds
// together (Cyrillic, CJK and accented Latin in one path). ctest runs these
// once more as an account named in another script (KLP_WINE_USER), whose
// profile, temp and desktop folders are named so too.
const RoundTrip kRoundTrips[] = {
    {"DefaultFolder", nullptr},
    {"FolderInAnyScript", L"C:\\\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b\\\u9752\u79be Zo\u00eb"},
};

class UninstallRoundTripTest : public UninstallTest, public ::testing::WithParamInterface<RoundTrip> {};

INSTANTIATE_TEST_SUITE_P(Names, UninstallRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST_P(UninstallRoundTripTest, SilentUninstallGivesTheMachineBackAsItWas) {
  const RoundTrip& trip = GetParam();
  std::wstring arguments;
  if (trip.folder) {
    // The user's own folder of programs, which the install goes into.
    const std::wstring parent = std::wstring(trip.folder).substr(0, std::wstring(trip.folder).rfind(L'\\'));
    CreateDirectoryW(parent.c_str(), nullptr);
    arguments = L"\"/d=" + std::wstring(trip.folder) + L"\"";
  }
  const MachineSnapshot before = TakeSnapshot();
  StandInLog log;
  const std::wstring folder = Install(arguments);
  if (trip.folder) EXPECT_EQ(folder, trip.folder);
  const MachineSnapshot installed = TakeSnapshot();
  EXPECT_GT(Differences(before, installed, kLeftBehind).size(), 20u) << "the install changed the machine";
  EXPECT_TRUE(ServiceInstalled());
  EXPECT_TRUE(Exists(DesktopShortcut())) << WideToUtf8(DesktopShortcut());
  EXPECT_TRUE(HasLineStartingWith(log.Lines(), "CADEditorLib.ocx DllRegisterServer() -> 0"));
  EXPECT_FALSE(FindEntries(Env(L"TEMP"), L"Install_96_*.log").empty()) << "no dated log in " << WideToUtf8(Env(L"TEMP"));

  // Management tools run this command as it stands.
  const std::wstring quiet = RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString");
  EXPECT_EQ(quiet, L"\"" + folder + L"\\Uninstall.exe\" /S");
  RunResult run = Run(quiet);
  EXPECT_TRUE(run.boxes.empty());

  const std::vector<std::wstring> left = Differences(before, TakeSnapshot(), kLeftBehind);
  for (const std::wstring& line : left) ADD_FAILURE() << WideToUtf8(line);
  ExpectProductGone(folder);
  // Nothing in the user's temp folder waits for the restart: the system
  // would carry it out by name, wherever a link made meanwhile leads.
  EXPECT_EQ(PendingPathsIn(Env(L"TEMP")), std::vector<std::wstring>{});

  // The removal is reported like the install, to the uninstall endpoint.
  const std::vector<std::string> calls = log.Lines();
  EXPECT_TRUE(HasLineStartingWith(calls, "substat.dll stat_http_post(\"http://stat.corvo.example/api/UnInstallStat\""));
  EXPECT_TRUE(HasLineStartingWith(calls, "substat.dll stat_install(2)"));
  EXPECT_TRUE(HasLineStartingWith(calls, "CorvoSvr.exe main(\"-u\")"));
  EXPECT_TRUE(HasLineStartingWith(calls, "CADEditorLib.ocx DllUnregisterServer() -> 0"));

  // Each firewall rule of the install is added and deleted by its name and
  // program.
  const std::vector<std::string> netsh = ReadLines(L"C:\\klp-netsh.log");
  for (const wchar_t* program : {L"CorvoLauncher.exe", L"Corvo.exe", L"CorvoSvr.exe", L"corvo_proxy.exe",
                                 L"CorvoLiveup.exe", L"" STANDIN_VERSION L"\\tools.exe"}) {
    const std::wstring named = L" rule name=\"\u9752\u79be\u53cc\u6838\u6d4f\u89c8\u5668\" ";
    const std::wstring path = L"program=\"" + folder + L"\\" + program + L"\"";
    for (const std::wstring& line : {L"advfirewall firewall add" + named + L"dir=in action=allow " + path,
                                     L"advfirewall firewall delete" + named + path}) {
      EXPECT_TRUE(HasLineStartingWith(netsh, WideToUtf8(line))) << WideToUtf8(line);
    }
  }
}

TEST_F(UninstallTest, ClosesTheRunningBrowser) {
  const std::wstring folder = Install();
  LaunchOptions inFolder;
  inFolder.directory = folder;
  ChildProcess browser(folder + L"\\Corvo.exe", L"--stay", inFolder);
  ASSERT_TRUE(browser.started());
  ASSERT_TRUE(WaitUntil([] { return FindWindowW(L"Corvo", nullptr) != nullptr; }, 10000));

  UninstallSilently(folder);
  EXPECT_TRUE(browser.WaitForExit(5000));
  EXPECT_FALSE(FindWindowW(L"Corvo", nullptr));
  ExpectProductGone(folder);
}

TEST_F(UninstallTest, FileInUseGoesAtTheRestartWithItsFolders) {
  const std::wstring folder = Install();
  const std::wstring held = folder + L"\\ShellExt\\ShellExtCmd.exe";
  HANDLE file = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);

  UninstallSilently(folder);
  EXPECT_TRUE(Exists(held));
  EXPECT_FALSE(Exists(folder + L"\\Corvo.exe"));
  EXPECT_TRUE(RegKeyAbsent(HKEY_LOCAL_MACHINE, kUninstallKey));
  const std::vector<std::wstring> pending = PendingDeletions();
  const std::vector<std::wstring> expected = {L"\\??\\" + held, L"\\??\\" + folder + L"\\ShellExt", L"\\??\\" + folder};
  auto at = [&](const std::wstring& path) {
    auto found = std::find_if(pending.begin(), pending.end(),
                              [&](const std::wstring& p) { return _wcsicmp(p.c_str(), path.c_str()) == 0; });
    return found - pending.begin();
  };
  for (const std::wstring& path : expected) EXPECT_LT(at(path), static_cast<long>(pending.size())) << WideToUtf8(path);
  EXPECT_LT(at(expected[0]), at(expected[1])) << "a file goes before its folder";
  EXPECT_LT(at(expected[1]), at(expected[2]));
  // The running uninstaller waits in a folder of its own under the Windows
  // temp folder (the deletion runs as the system: never in the user's
  // temp), and goes before that folder.
  wchar_t windows[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring asidePrefix = L"\\??\\" + std::wstring(windows) + L"\\Temp\\Cvu";
  const std::wstring asideName = L".tmp\\Uninstall.exe";
  auto moved = std::find_if(pending.begin(), pending.end(), [&](const std::wstring& p) {
    return p.size() > asidePrefix.size() + asideName.size() &&
           _wcsnicmp(p.c_str(), asidePrefix.c_str(), asidePrefix.size()) == 0 &&
           _wcsicmp(p.c_str() + p.size() - asideName.size(), asideName.c_str()) == 0;
  });
  ASSERT_NE(moved, pending.end());
  const std::wstring movedFolder = moved->substr(0, moved->size() - wcslen(L"\\Uninstall.exe"));
  EXPECT_LT(at(movedFolder), static_cast<long>(pending.size())) << WideToUtf8(movedFolder);
  EXPECT_LT(moved - pending.begin(), at(movedFolder));
  EXPECT_TRUE(Exists(moved->substr(4)));

  CloseHandle(file);
  DeleteFileW(held.c_str());
  RemoveDirectoryW((folder + L"\\ShellExt").c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST_F(UninstallTest, SecondRunFindsNothingLeftAndEndsQuietly) {
  const std::wstring folder = Install();
  TempDir keep;
  for (const wchar_t* name : {L"Uninstall.exe", L"Uninst.dar0", L"Uninst.dar1"})
    ASSERT_TRUE(CopyFileW((folder + L"\\" + name).c_str(), (keep / name).c_str(), FALSE));
  UninstallSilently(folder);
  ExpectProductGone(folder);

  CreateDirectoryW(folder.c_str(), nullptr);
  for (const wchar_t* name : {L"Uninstall.exe", L"Uninst.dar0", L"Uninst.dar1"})
    ASSERT_TRUE(CopyFileW((keep / name).c_str(), (folder + L"\\" + name).c_str(), FALSE));
  UninstallSilently(folder);
  ExpectProductGone(folder);
}

TEST_F(UninstallTest, SecondInstallOverTheFirstComesOffInOneGo) {
  const std::wstring first = Install();
  const std::wstring second = Install();
  EXPECT_EQ(first, second);
  UninstallSilently(second);
  ExpectProductGone(second);
}

// A folder given on the command line may hold the user's own files, also
// under names the product uses itself: only what the install recorded
// goes, and the folder stays for what is left.
TEST_F(UninstallTest, FolderNotNamedAfterTheProductKeepsForeignFiles) {
  const std::wstring folder = L"C:\\Tools";
  const std::vector<std::wstring> mine = {L"notes.txt", L"log\\today.txt", L"ShellExt\\mine.dll",
                                          L"custom_uid.dat", L"ZipUpdater\\keep.txt"};
  CreateDirectoryW(folder.c_str(), nullptr);
  for (const std::wstring& name : mine) {
    const size_t slash = name.find(L'\\');
    if (slash != std::wstring::npos) CreateDirectoryW((folder + L"\\" + name.substr(0, slash)).c_str(), nullptr);
    WriteFile(folder + L"\\" + name, "mine");
  }
  EXPECT_EQ(Install(L"/d=" + folder), folder);
  UninstallSilently(folder);
  for (const std::wstring& name : mine) EXPECT_EQ(ReadFile(folder + L"\\" + name), "mine") << WideToUtf8(name);
  EXPECT_FALSE(Exists(folder + L"\\Corvo.exe"));
  EXPECT_FALSE(Exists(folder + L"\\" STANDIN_VERSION));
  EXPECT_FALSE(Exists(folder + L"\\Uninstall.exe"));
  EXPECT_FALSE(Exists(folder + L"\\ShellExt\\ShellExtCmd.exe"));
  EXPECT_TRUE(RegKeyAbsent(HKEY_LOCAL_MACHINE, kUninstallKey));
  for (const std::wstring& name : mine) DeleteFileW((folder + L"\\" + name).c_str());
  for (const wchar_t* sub : {L"\\log", L"\\ShellExt", L"\\ZipUpdater", L""}) RemoveDirectoryW((folder + sub).c_str());
}

// A folder shared with a user: they may add a link to a folder of theirs
// and lines through it, or through the environment, to the install's
// record. The uninstall runs as administrator and deletes nothing of
// theirs, now or at the restart; the product's own files all go.
TEST_F(UninstallTest, RecordLinesPastALinkOrThroughTheEnvironmentLeaveTheUsersFiles) {
  const std::wstring folder = L"C:\\Shared";
  const std::wstring victim = L"C:\\Victim";  // the test bed linked C:\\Shared\\j to it (KLP_PREFIX_LINKS)
  const std::vector<std::wstring> theirs = {L"report.docx", L"held.docx", L"sub\\notes.txt", L"elsewhere.docx"};
  for (const wchar_t* sub : {L"", L"\\sub", L"\\empty"}) CreateDirectoryW((victim + sub).c_str(), nullptr);
  for (const std::wstring& name : theirs) WriteFile(victim + L"\\" + name, "the user's");
  const DWORD link = GetFileAttributesW((folder + L"\\j").c_str());
  ASSERT_TRUE(link != INVALID_FILE_ATTRIBUTES && (link & FILE_ATTRIBUTE_REPARSE_POINT)) << "made by tests/wine-run";
  EXPECT_EQ(Install(L"/d=" + folder), folder);
  WriteFile(folder + L"\\Uninst.lst", ReadFile(folder + L"\\Uninst.lst") +
                                          "\r\nj\\report.docx\r\nj\\held.docx\r\nj\\sub\\\r\nj\\empty\\gone.txt\r\n"
                                          "%KLP_UP%\\Victim\\elsewhere.docx\r\n");
  ScopedEnv up(L"KLP_UP", L"..");
  UniqueFileHandle held(
      CreateFileW((victim + L"\\held.docx").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  UninstallSilently(folder);
  held.reset();
  for (const std::wstring& name : theirs) EXPECT_EQ(ReadFile(victim + L"\\" + name), "the user's") << WideToUtf8(name);
  EXPECT_TRUE(Exists(victim + L"\\empty"));
  for (const std::wstring& path : PendingDeletions()) {
    EXPECT_EQ(path.find(L"Victim"), std::wstring::npos) << WideToUtf8(path);
    EXPECT_EQ(path.find(L"Shared\\j"), std::wstring::npos) << WideToUtf8(path);
  }
  for (const wchar_t* name : {L"Corvo.exe", L"" STANDIN_VERSION, L"ShellExt", L"Uninstall.exe", L"Uninst.lst"})
    EXPECT_FALSE(Exists(folder + L"\\" + name)) << WideToUtf8(name);
  EXPECT_TRUE(RegKeyAbsent(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// An install folder near the length limit: the uninstall entry's records
// are whole (a 260-unit buffer once cut the commands short, their closing
// quote lost), and the quiet uninstall command they hold works. (Paths in
// the folder pass MAX_PATH: the CAD control's registration through the
// shell fails, silently in a silent run.)
TEST_F(UninstallTest, RecordsOfALongInstallFolderAreWholeAndWork) {
  const std::wstring folder = L"C:\\" + std::wstring(242, L'L');  // 245 characters
  EXPECT_EQ(Install(L"/d=" + folder), folder);
  const std::wstring quiet = RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString");
  EXPECT_EQ(quiet, L"\"" + folder + L"\\Uninstall.exe\" /S");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"), L"\"" + folder + L"\\Uninstall.exe\"");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayIcon"), folder + L"\\CorvoLauncher.exe");
  const RunResult run = Run(quiet);
  EXPECT_TRUE(run.boxes.empty());
  ExpectProductGone(folder);
}

// An uninstaller left in an older folder must not take the registry,
// service and shortcuts of the installation that the registry names.
TEST_F(UninstallTest, OldCopyElsewhereLeavesTheCurrentInstallation) {
  const std::wstring folder = Install();
  const std::wstring old = L"C:\\Old\\Corvo";
  CreateDirectoryW(L"C:\\Old", nullptr);
  CreateDirectoryW(old.c_str(), nullptr);
  for (const wchar_t* name : {L"Uninstall.exe", L"Uninst.dar0", L"Uninst.dar1", L"CorvoLauncher.exe"})
    ASSERT_TRUE(CopyFileW((folder + L"\\" + name).c_str(), (old + L"\\" + name).c_str(), FALSE));

  UninstallSilently(old);
  EXPECT_FALSE(Exists(old));
  EXPECT_TRUE(Exists(folder + L"\\Corvo.exe"));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), folder);
  EXPECT_TRUE(ServiceInstalled());
  EXPECT_TRUE(Exists(DesktopShortcut()));
  RemoveDirectoryW(L"C:\\Old");

  UninstallSilently(folder);
  ExpectProductGone(folder);
}

// The uninstaller without its two files, with a damaged one, with source
// text in place of our compiled chunks, or in a folder that other accounts
// could have changed: a person is told why, a silent run only ends;
// nothing runs and nothing changes.
TEST_F(UninstallTest, UntrustedOrDamagedScriptFilesEndWithAMessage) {
  const std::wstring installer = TestInstallerPath(kInstaller);
  const std::string config = ProgramResource(installer, L"LUA", L"GLOBAL_VAR.LUAC");
  const std::string script = ProgramResource(installer, L"LUA", L"UNINSTSCRIPT.LUAC");
  const std::string configSource = ReadFile(SourceDir() + L"\\installer\\scripts\\config.lua");
  const char header[] = {0x1B, 'L', 'u', 'a', 0x52, 0x00, 0x01, 4, sizeof(size_t), 4, 8, 0x00,
                         0x19, static_cast<char>(0x93), '\r', '\n', 0x1A, '\n', 'x', 'x'};
  const std::string cut(header, sizeof header);
  const std::string missing = "\xff missing";
  const std::wstring folderText = L"\u53ef\u88ab\u5176\u4ed6\u7528\u6237\u4fee\u6539";  // 可被其他用户修改
  const struct {
    const char* name;
    const std::string& dar0;
    const std::string& dar1;
    bool openToAll;  // every account may change the folder
    const wchar_t* arguments;
    const wchar_t* told;  // text of the box; nullptr: no box
  } cases[] = {
      {"both missing", missing, missing, false, L"", L"Uninst.dar0"},
      {"script missing", config, missing, false, L"", L"Uninst.dar1"},
      {"script damaged in its header", config, "\x1bLua\x52garbage", false, L"", L"Uninst.dar1"},
      {"script cut after its header", config, cut, false, L"", L"Uninst.dar1"},
      {"configuration as source text", configSource, script, false, L"", L"Uninst.dar0"},
      {"script as source text", config, "KLPSE_BeforeUninstall = nil", false, L"", L"Uninst.dar1"},
      {"in a folder every user may change", config, script, true, L"", folderText.c_str()},
      {"silent, in a folder every user may change", config, script, true, L"/S", nullptr},
      {"silent, both missing", missing, missing, false, L"/S", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(CopyFileW((BuildDir() + L"\\payload\\Uninstall.exe").c_str(), (dir / L"Uninstall.exe").c_str(), FALSE));
    if (&c.dar0 != &missing) WriteFile(dir / L"Uninst.dar0", c.dar0);
    if (&c.dar1 != &missing) WriteFile(dir / L"Uninst.dar1", c.dar1);
    if (c.openToAll) ASSERT_TRUE(LetEveryoneChange(dir.path()));
    RunResult run = Run(L"\"" + (dir / L"Uninstall.exe") + L"\" " + c.arguments);
    const std::vector<std::wstring> texts = run.Texts();
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const std::wstring& line) {
      return line.find(L"KLPSE_BeforeUninstall") != std::wstring::npos;
    }));
    EXPECT_TRUE(Exists(dir / L"Uninstall.exe"));
    if (!c.told) {
      EXPECT_TRUE(run.boxes.empty());
      continue;
    }
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NE(run.boxes[0].text.find(c.told), std::wstring::npos) << WideToUtf8(run.boxes[0].text);
  }
}

}  // namespace
}  // namespace klp::test
