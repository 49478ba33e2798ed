// Lua_CreateShortcut, read back through the shell's own COM objects.
#include <windows.h>
#include <intshcut.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <optional>

#include "DebugOutputRecorder.h"
#include "ScriptRun.h"
#include "TestPaths.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

struct LinkFields {
  std::wstring path, arguments, description, folder;
};

// Gives nullopt when the file is missing or is no shell link, so a test can also use it to show
// what a file is not. The COM pointers are declared after `com` and so are released before COM is
// shut down.
std::optional<LinkFields> ReadProgramShortcut(const std::wstring& file) {
  ScopedCoInitialize com;
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> persist;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.receiveVoid())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, persist.receiveVoid())) ||
      FAILED(persist->Load(file.c_str(), STGM_READ))) {
    return std::nullopt;
  }
  wchar_t buffer[1024];
  LinkFields fields;
  // SLGP_RAWPATH gives the path as stored, with its variables unexpanded. A match with the full
  // program path therefore shows that the target was expanded before it was saved.
  link->GetPath(buffer, 1024, nullptr, SLGP_RAWPATH);
  fields.path = buffer;
  link->GetArguments(buffer, 1024);
  fields.arguments = buffer;
  link->GetDescription(buffer, 1024);
  fields.description = buffer;
  link->GetWorkingDirectory(buffer, 1024);
  fields.folder = buffer;
  return fields;
}

std::optional<std::wstring> ReadWebShortcut(const std::wstring& file) {
  ScopedCoInitialize com;
  ComPtr<IUniformResourceLocatorW> locator;
  ComPtr<IPersistFile> persist;
  if (FAILED(CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER, IID_IUniformResourceLocatorW,
                              locator.receiveVoid())) ||
      FAILED(locator->QueryInterface(IID_IPersistFile, persist.receiveVoid())) ||
      FAILED(persist->Load(file.c_str(), STGM_READ))) {
    return std::nullopt;
  }
  wchar_t* url = nullptr;
  // GetURL can succeed and still give no text, so the pointer is checked as well as the result
  // code.
  if (FAILED(locator->GetURL(&url)) || !url) return std::nullopt;
  std::wstring text = url;
  // The text was allocated by the callee and belongs to the caller, so it is freed once it has
  // been copied.
  CoTaskMemFree(url);
  return text;
}

class CreateShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable belongs to this process, where the script engine also runs. Each test points it
    // at its own folder.
    SetEnvironmentVariableW(L"KLP_SHORTCUT_DIR", dir.path().c_str());
    CreateDirectoryW((dir / L"app").c_str(), nullptr);
    WriteFile(program, "MZ");
  }
  TempDir dir;
  // Built from `dir`, so it must stay declared after it.
  const std::wstring program = dir / L"app\\corvo.exe";
};

struct ProgramCase {
  const char* name;
  const char* call;  // `file` is the shortcut, the target uses the variable
  const wchar_t* arguments;
  const wchar_t* description;
};

TEST_F(CreateShortcutTest, ProgramShortcutTakesArgumentsOnlyFromCallsWithMoreThanThree) {
  // The count of arguments decides, not their values: a nil in third place still counts, so the
  // text in fourth place is used as the description. Arguments past the fourth change nothing.
  const ProgramCase cases[] = {
      {"all four", "return Lua_CreateShortcut(target, file, '--from-desktop 1', '青禾浏览器')", L"--from-desktop 1",
       L"青禾浏览器"},
      {"three: the third is ignored", "return Lua_CreateShortcut(target, file, '--from-desktop 1')", L"", L""},
      {"nil arguments, a description", "return Lua_CreateShortcut(target, file, nil, 'only this')", L"",
       L"only this"},
      {"a number is text", "return Lua_CreateShortcut(target, file, 5, 6, 'extra')", L"5", L"6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring file = dir / L"app.lnk";
    // Without this, a call that wrote nothing could pass on the shortcut left by the case before.
    DeleteFileW(file.c_str());
    EXPECT_TRUE(RunForBoolean(c.call, {{"target", L"%KLP_SHORTCUT_DIR%\\app\\corvo.exe"}, {"file", file}}));
    const auto link = ReadProgramShortcut(file);
    // The checks below read through `link`, so an unreadable shortcut has to end the test here.
    ASSERT_TRUE(link);
    EXPECT_EQ(link->path, program);
    EXPECT_EQ(link->folder, dir / L"app");
    EXPECT_EQ(link->arguments, c.arguments);
    EXPECT_EQ(link->description, c.description);
  }
}

TEST_F(CreateShortcutTest, ShortcutPathIsExpandedAndItsFolderCreated) {
  DebugOutputRecorder debug;
  // The backslashes are escaped twice: four in this source are two in the chunk and one in the
  // path Lua passes on. Neither menu nor sub exists before the call.
  EXPECT_TRUE(RunForBoolean("return Lua_CreateShortcut(target, '%KLP_SHORTCUT_DIR%\\\\menu\\\\sub\\\\app.lnk')",
                            {{"target", program}}));
  const std::wstring file = dir / L"menu\\sub\\app.lnk";
  ASSERT_TRUE(ReadProgramShortcut(file));
  EXPECT_EQ(debug.Lines(), std::vector<std::wstring>{L"qv Save Shortcut " + file + L" \r\n"});
}

TEST_F(CreateShortcutTest, UrlTargetWritesAWebShortcutWhateverTheFileName) {
  const std::wstring file = dir / L"links\\home.lnk";
  EXPECT_TRUE(RunForBoolean("return Lua_CreateShortcut('https://www.example.com/start?from=setup', file, '-x', 'd')",
                            {{"file", file}}));
  EXPECT_EQ(ReadWebShortcut(file), L"https://www.example.com/start?from=setup");
  // The .lnk name does not make it a program shortcut: the shell link object refuses to load the
  // file.
  EXPECT_FALSE(ReadProgramShortcut(file));
}

TEST_F(CreateShortcutTest, UnwritableShortcutFileIsReportedAndFalse) {
  const std::wstring blocker = dir / L"blocker";
  // A file takes the name that the shortcut's folder would need, so the folder cannot be created
  // and the save fails.
  WriteFile(blocker, "a file where the folder should be");
  const std::wstring file = blocker + L"\\app.lnk";
  DebugOutputRecorder debug;
  EXPECT_FALSE(RunForBoolean("return Lua_CreateShortcut(target, file, 'a', 'b')", {{"target", program}, {"file", file}}));
  const auto lines = debug.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], L"qv Save " + file + L" failed!\r\n");
  // rfind with position 0 finds a match only at the start, so this tests the beginning of the line
  // and leaves its end open. The error number in the last line is left open in the same way.
  EXPECT_EQ(lines[1].rfind(L"qv qv file:installer/src/Common/ScriptEngine/ShortcutWriter.cpp", 0), 0u);
  EXPECT_EQ(lines[3].rfind(L"qv qv err:", 0), 0u);
}

}  // namespace
}  // namespace klp::test
