// The install script's parameter rules and helpers, run in this process's
// script state over the real configuration and install scripts (their source
// files, run as the packer's compiled chunk runs them). Each case starts from
// freshly run main chunks, as an installer run does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogLines.h"
#include "ScriptRun.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {
namespace {

std::string ScriptSource(const wchar_t* name) {
  return ReadFile(SourceDir() + L"\\installer\\scripts\\" + name);
}

// Forgets every setting of an earlier case, then runs the configuration
// with `configAppend` after it, and the install main chunk.
void LoadScripts(const std::string& configAppend = "") {
  RunScript("for name in pairs(_G) do if name:match('^global_') then _G[name] = nil end end");
  RunScript(ScriptSource(L"config.lua") + "\n" + configAppend);
  RunScriptFiles(SourceDir() + L"\\installer\\scripts\\install.chunk");
}

// A Lua string literal of UTF-8 text.
std::string Lua(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

TEST(InstallRulesTest, MainChunksFillOnlyWhatTheConfigurationLeftNil) {
  LoadScripts("global_create_quicklaunch = false");
  EXPECT_EQ(Call("global_create_quicklaunch, global_create_desktopshortcut, global_silent_run"),
            L"false, true, true");
  EXPECT_EQ(Call("global_old_icon, global_old_icon_day, #global_tb_version"), L"true, 14, 0");
  // The configuration's own record: the silent uninstall command.
  EXPECT_EQ(Call("#global_custom_reg_list, global_custom_reg_list[1].value"), L"1, \"QuietUninstallString\"");
  EXPECT_EQ(Call("global_browser_cad, #global_cad_file_exts, global_cad_file_exts[1], global_cad_file_exts[12]"),
            L"\"CvCadFile\", 12, \".dwg\", \".dwf\"");
}

TEST(InstallRulesTest, ChannelsThatTakeNoIdFromTheFileName) {
  const struct {
    const char* union_id;
    const char* disabled;
  } cases[] = {{"1202", "true"}, {"1203", "true"}, {"1261", "true"}, {"1731", "false"}, {"1500", "false"}};
  const std::string config = ScriptSource(L"config.lua");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.union_id);
    std::string edited = config;
    const std::string line = "global_union_id = 1731\n";
    edited.replace(edited.find(line), line.size(), std::string("global_union_id = ") + c.union_id + "\n");
    RunScript(edited);
    EXPECT_EQ(Call("global_disable_analyze_params_from_file_name"), Utf8ToWide(c.disabled));
  }
}

TEST(InstallRulesTest, UnionIdFromTheTitle) {
  const struct {
    const char* title;
    const wchar_t* union_id;
  } cases[] = {
      {"Corvo_1234", L"1234"},        {"corvo_1234", L"1234"},      {"CORVO_100", L"100"},
      {"Corvo_9999", L"9999"},        {"Corvo_99", L"1731"},        {"Corvo_10000", L"1731"},
      {"Other_1234", L"1731"},        {"Corvo_1234 (1)", L"1731"},  {"Corvo_12345_duo", L"1731"},
      {"Corvo", L"1731"},             {"Corvo_", L"1731"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    LoadScripts();
    RunScript(std::string("AnalyzeParam(") + Lua(c.title) + ")");
    EXPECT_EQ(Call("global_union_id"), c.union_id);
  }
}

TEST(InstallRulesTest, DownloaderPackageFromTheTitle) {
  const struct {
    const char* title;
    const wchar_t* result;
  } cases[] = {
      {"Corvo_12345_duo", L"true, \"12345\""},  {"corvo_7_duo2", L"true, \"7\""},
      {"Corvo_12345_Duo", L"false, \"\""},      {"Corvo_1_2_duo", L"false, \"\""},
      {"Other_12345_duo", L"false, \"\""},      {"Corvo_12345", L"false, \"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    LoadScripts();
    RunScript(std::string("AnalyzeSoftIdParam(") + Lua(c.title) + ")");
    EXPECT_EQ(Call("global_downloader_mode, global_downloader_id"), c.result);
  }
}

TEST(InstallRulesTest, OemChannelFromTheFileName) {
  const struct {
    const char* name;
    const wchar_t* oem;
  } cases[] = {
      {"Corvo_x-3005.exe", L"\"3005\""}, {"Corvo_a-1-22.exe", L"\"22\""}, {"Corvo_x-3005b.v2.exe", L"\"3005\""},
      {"Corvo.exe", L"nil"},            {"a-12_b.exe", L"nil"},          {"Corvo_x-3005", L"nil"},
      {"Corvo_x-.exe", L"nil"},
  };
  LoadScripts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Call(std::string("GetUnionByPkgName(") + Lua(c.name) + ")"), c.oem);
  }
}

TEST(InstallRulesTest, CommandLineSwitches) {
  const struct {
    std::vector<const char*> argv;
    const wchar_t* result;  // union, path, silent, complete window, update, old icon
  } cases[] = {
      {{}, L"1731, nil, false, true, false, false"},
      {{"/uid=1500", "/uid=1600"}, L"1600, nil, false, true, false, false"},
      {{"-uid:1500"}, L"1500, nil, false, true, false, false"},
      {{"/uid=abc"}, L"nil, nil, false, true, false, false"},
      {{"/d=D:\\Apps\\Corvo"}, L"1731, \"D:\\Apps\\Corvo\", false, true, false, false"},
      {{"/dir=D:\\Apps"}, L"1731, \"D:\\Apps\", false, true, false, false"},
      {{"/D=D:\\Apps"}, L"1731, nil, false, true, false, false"},
      {{"-path:E:\\X", "/path=F:\\Y"}, L"1731, \"F:\\Y\", false, true, false, false"},
      {{"/silent"}, L"1731, nil, true, false, false, false"},
      {{"/s"}, L"1731, nil, true, false, false, false"},
      {{"/S", "/SILENT"}, L"1731, nil, false, true, false, false"},
      {{"-upgrade"}, L"1731, nil, false, false, true, true"},
      {{"/ico"}, L"1731, nil, false, true, false, true"},
  };
  for (const auto& c : cases) {
    std::string list = "{\"C:\\\\setup.exe\"";
    for (const char* arg : c.argv) list += ", " + Lua(arg);
    list += "}";
    SCOPED_TRACE(list);
    LoadScripts("global_old_icon = false");
    RunScript("InitCommandLineArgv_new(" + list + ")");
    EXPECT_EQ(Call("global_union_id, global_install_path, global_silent_install, global_show_completewindow, "
                   "global_update_install, global_old_icon"),
              c.result);
  }
}

TEST(InstallRulesTest, FileNameMarks) {
  const struct {
    const char* title;
    const wchar_t* result;  // old icon, silent, silent run, desktop, start menu, taskbar, default browser
  } cases[] = {
      {"Corvo", L"false, false, true, true, true, true, true"},
      {"Corvo@ico", L"true, false, true, true, true, true, true"},
      {"Corvo_1234@ST", L"false, true, true, true, true, true, true"},
      {"Corvo_1234@stt", L"false, true, false, true, true, true, true"},
      {"Corvo@dtc@smc@qlc@dfc", L"false, false, true, false, false, false, false"},
      {"Corvo@dto@dtc", L"false, false, true, false, true, true, true"},
      {"Corvo@dto", L"false, false, true, true, true, true, true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    LoadScripts("global_old_icon = false");
    const std::string title = Lua(c.title);
    RunScript("AnalyzeCustomParam(" + title + ") analy_filename_with_silent_param(" + title +
             ") analy_filename_with_shortcut_param(" + title + ")");
    EXPECT_EQ(Call("global_old_icon, global_silent_install, global_silent_run, global_create_desktopshortcut, "
                   "global_create_startmenushortcut, global_create_quicklaunch, global_setdefaultbrowser"),
              c.result);
  }
}

TEST(InstallRulesTest, TextAndNumberHelpers) {
  LoadScripts();
  const struct {
    const char* expression;
    const wchar_t* result;
  } cases[] = {
      {"VersionStringToLargeInt({7, 0, 6, 18})", L"700060018"},
      {"VersionStringToLargeInt({10, 2, 3, 4})", L"1002030004"},
      {"select(2, Split('a_b_c', '_'))", L"3"},
      {"select(2, Split('abc', '_'))", L"1"},
      {"table.concat(Split('a__b_', '_'), '|')", L"\"a||b|\""},
      {"paht_remove_filename('D:\\\\Apps\\\\Corvo')", L"\"D:\\Apps\""},
      {"paht_remove_filename('C:\\\\Corvo')", L"\"C:\""},
      {"paht_remove_filename('C:\\\\')", L"\"C:\\\""},
      {"paht_remove_filename('\\\\\\\\server\\\\share\\\\x')", L"\"\\\\s\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Call(c.expression), c.result);
  }
}

TEST(InstallRulesTest, DefaultFolderOfA64BitPayload) {
  const struct {
    const wchar_t* programFiles;
    const wchar_t* folder;
  } cases[] = {
      {L"C:\\Program Files (x86)", L"\"C:\\Program Files\\Corvo\""},
      {L"C:\\Program Files", L"\"C:\\Program Files\\Corvo\""},
      {L"D:\\x86", L"\"D:\\x86\\Corvo\""},
  };
  LoadScripts();
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.programFiles));
    ScopedEnv programFiles(L"ProgramFiles", c.programFiles);
    EXPECT_EQ(Call("GetDefaultInstallPathFor64BitApp()"), c.folder);
  }
}

// Both scripts register the CAD control with the regsvr32 of its width, by
// the full path of the folder the system reports, whatever the user's
// environment says the Windows folder is; none where the system has no
// such folder (SysWOW64 on 32-bit Windows). netsh comes the same way.
TEST(InstallRulesTest, SystemProgramsFromTheSystemFolder) {
  wchar_t system[MAX_PATH] = L"";
  wchar_t wow64[MAX_PATH] = L"";
  GetSystemDirectoryW(system, MAX_PATH);
  GetSystemWow64DirectoryW(wow64, MAX_PATH);
  const struct {
    const char* wow64Process;
    const char* x64Package;
    const wchar_t* folder;
  } cases[] = {
      {"false", "false", system},  // the control of the process's own width
      {"false", "true", system},
      {"true", "false", wow64},    // a 32-bit package on 64-bit Windows
      {"true", "true", system},    // a 64-bit package: reached with the redirection off
  };
  LoadScripts();
  ScopedEnv windir(L"windir", L"C:\\klp-not-windows");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("wow64 ") + c.wow64Process + ", x64 package " + c.x64Package);
    const auto values = RunScript(std::string("local saved = Lua_IsWow64\n") +
                                  "Lua_IsWow64 = function() return " + c.wow64Process + " end\n" +
                                  "global_is_x64_packet = " + c.x64Package + "\n" +
                                  "local path = common.regsvr32_path()\n"
                                  "Lua_IsWow64 = saved\n"
                                  "return path");
    ASSERT_EQ(values.size(), 1u);
    if (*c.folder == L'\0') {
      EXPECT_EQ(values[0].shown, "nil");
    } else {
      EXPECT_EQ(values[0].text, std::wstring(c.folder) + L"\\regsvr32.exe");
    }
  }
  // netsh, for the firewall rules, comes from the system folder the same way.
  const auto netsh = RunScript("return common.netsh_path()");
  ASSERT_EQ(netsh.size(), 1u);
  EXPECT_EQ(netsh[0].text, std::wstring(system) + L"\\netsh.exe");
}

// The CAD control's data is seeded into the user's roaming profile, where
// the user may have planted a link to a system folder: the test bed made
// C:\klp-seed-appdata\CADSoftTools a link to C:\klp-seed-victim.
TEST(InstallRulesTest, CadDataIsSeededIntoTheProfileButNeverThroughALink) {
  TempDir install;
  TempDir profile;
  const std::wstring cad = install / L"1.2.3.4\\CadEditorX";
  for (const wchar_t* folder : {L"1.2.3.4", L"1.2.3.4\\CadEditorX", L"1.2.3.4\\CadEditorX\\Hints",
                                L"1.2.3.4\\CadEditorX\\lng"}) {
    CreateDirectoryW((install / folder).c_str(), nullptr);
  }
  WriteFile(cad + L"\\Hints\\Hints_en.txt", "hints");
  WriteFile(cad + L"\\lng\\English.lng", "lng");
  CreateDirectoryW(L"C:\\klp-seed-victim", nullptr);
  ASSERT_NE(GetFileAttributesW(L"C:\\klp-seed-appdata\\CADSoftTools") & FILE_ATTRIBUTE_REPARSE_POINT, 0u)
      << "made by tests/wine-run";
  const struct {
    const char* name;
    std::wstring appdata;
    bool seeded;
  } cases[] = {
      {"a profile of real folders", profile.path(), true},
      {"a planted link", L"C:\\klp-seed-appdata", false},
  };
  LoadScripts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv appdata(L"APPDATA", c.appdata.c_str());
    RunScript("global_install_path = folder; global_version = '1.2.3.4'; SeedCadEditorXAppData()",
              {{"folder", install.path()}});
    const std::wstring seeded = c.appdata + L"\\CADSoftTools\\CADEditorX 16";
    EXPECT_EQ(Exists(seeded + L"\\Hints\\Hints_en.txt"), c.seeded);
    EXPECT_EQ(Exists(seeded + L"\\lng\\English.lng"), c.seeded);
  }
  EXPECT_FALSE(Exists(L"C:\\klp-seed-victim\\CADEditorX 16"));
}

// Yes to a refused system's question opens its download page in the
// signed-in user's browser: the system's explorer.exe gets the address as
// its only argument (the test prefix's explorer records its command line).
TEST(InstallRulesTest, ARefusedSystemsDownloadPageOpensThroughExplorer) {
  const wchar_t kExplorerLog[] = L"C:\\klp-explorer.log";
  DeleteFileW(kExplorerLog);
  LoadScripts();
  // The question is answered Yes and the run's end stops the chunk.
  const auto values = RunScript(R"(
    local saved = {Lua_MsgBox, Lua_GetOSVersion, os.exit}
    Lua_MsgBox = function() return 6 end
    Lua_GetOSVersion = function() return 5.1 end
    os.exit = function() error("ended", 0) end
    local ok, why = pcall(TipInfoForXP)
    Lua_MsgBox, Lua_GetOSVersion, os.exit = saved[1], saved[2], saved[3]
    return why, string.format(global_xp_redirection_url_format, global_version))");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].text, L"ended");
  wchar_t windows[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring expected = L"\"" + std::wstring(windows) + L"\\explorer.exe\" \"" + values[1].text + L"\"";
  EXPECT_TRUE(WaitForLine(kExplorerLog, expected)) << ReadFile(kExplorerLog);
  EXPECT_EQ(ReadLogLines(kExplorerLog), std::vector<std::wstring>{expected});
}

}  // namespace
}  // namespace klp::test
