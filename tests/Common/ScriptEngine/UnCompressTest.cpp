// Lua_UnCompress7z beyond the archive formats: what the count of arguments
// selects, the destination rule, the callbacks and their choices, and
// archives that are damaged, hostile or locked. "two" holds first.txt and
// second.txt in that order; "deep" only a/b/c.txt.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>
#include <lua.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DebugOutputRecorder.h"
#include "ExtractFixtures.h"
#include "FileTree.h"
#include "KLPScriptEngine.h"
#include "ScriptRun.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

using Lines = std::vector<std::wstring>;

// A file held open without sharing, as a running program holds its image:
// the system refuses to open it for writing until it is released.
UniqueFileHandle g_held;

void Hold(const std::wstring& path) {
  g_held.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
  ASSERT_TRUE(g_held) << "cannot hold " << testing::PrintToString(path);
}

// test_release(): what the install script's error handler does for a file
// in use, ending the program that holds it.
int TestRelease(lua_State*) {
  g_held.reset();
  return 0;
}

// registry_holds(f): how many references in the Lua registry hold f.
int RegistryHolds(lua_State* L) {
  int count = 0;
  lua_pushnil(L);
  while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
    if (lua_rawequal(L, -1, 1)) ++count;
    lua_pop(L, 1);
  }
  lua_pushinteger(L, count);
  return 1;
}

class UnCompressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lua_State* L = KLPScriptEngine::Instance().State();
    lua_register(L, "test_release", TestRelease);
    lua_register(L, "registry_holds", RegistryHolds);
    CreateDirectoryW(destination.c_str(), nullptr);
  }
  void TearDown() override { g_held.reset(); }

  bool Run(const std::string& chunk, const std::wstring& archive) {
    return RunForBoolean(chunk, {{"archive", archive}, {"destination", destination}});
  }

  TempDir dir;
  const std::wstring destination = dir / L"dest";
  DebugOutputRecorder recorder;
};

// --- arguments ---------------------------------------------------------

enum class Outcome { kNothingDone, kFromFile, kFromResource, kNoSuchResource };

struct CountCase {
  const char* call;
  Outcome outcome;
  bool onFileCalled;
};

const CountCase kCountCases[] = {
    {"Lua_UnCompress7z()", Outcome::kNothingDone, false},
    {"Lua_UnCompress7z(archive)", Outcome::kNothingDone, false},
    {"Lua_UnCompress7z(archive, destination, true, on_file, on_error, nil)", Outcome::kNothingDone, false},
    {"Lua_UnCompress7z('APP.7Z', destination)", Outcome::kFromResource, false},
    // Two arguments always name a resource.
    {"Lua_UnCompress7z(archive, destination)", Outcome::kNoSuchResource, false},
    {"Lua_UnCompress7z(archive, destination, true)", Outcome::kFromFile, false},
    // Only a boolean says "from a file"; 1 is true to Lua but not a boolean.
    {"Lua_UnCompress7z(archive, destination, 1)", Outcome::kNoSuchResource, false},
    {"Lua_UnCompress7z(archive, destination, false, on_file)", Outcome::kNoSuchResource, false},
    {"Lua_UnCompress7z(archive, destination, true, on_file)", Outcome::kFromFile, true},
    {"Lua_UnCompress7z(archive, destination, true, on_file, on_error)", Outcome::kFromFile, true},
    // Five arguments without an on-error function take no on-file either.
    {"Lua_UnCompress7z(archive, destination, true, on_file, nil)", Outcome::kFromFile, false},
    {"Lua_UnCompress7z(archive, destination, true, on_file, 'on_error')", Outcome::kFromFile, false},
    // The fifth is the on-error function, whatever the script calls it.
    {"Lua_UnCompress7z(archive, destination, true, nil, on_file)", Outcome::kFromFile, false},
};

TEST_F(UnCompressTest, ArgumentCountSelectsWhatIsRead) {
  const std::wstring archive = FixtureArchive(L"two");
  for (const CountCase& c : kCountCases) {
    SCOPED_TRACE(c.call);
    TempDir caseDir;
    recorder.Clear();
    const bool result = RunForBoolean(
        "files = {}\n"
        "function on_file(path) files[#files + 1] = path end\n"
        "function on_error() return 2 end\n"
        "return " + std::string(c.call),
        {{"archive", archive}, {"destination", caseDir.path()}});
    const std::vector<ScriptValue> files = RunScript("return table.concat(files, '|')");

    Lines lines;
    switch (c.outcome) {
      case Outcome::kNothingDone: lines = {unpack::Succeeded()}; break;
      case Outcome::kFromFile: lines = {unpack::Starting(archive, caseDir.path()), unpack::Succeeded()}; break;
      case Outcome::kFromResource: lines = {unpack::Starting(L"APP.7Z", caseDir.path()), unpack::Succeeded()}; break;
      case Outcome::kNoSuchResource: lines = {unpack::NotLoaded(L"Lua_UnCompress7z")}; break;
    }
    EXPECT_EQ(result, c.outcome != Outcome::kNoSuchResource);
    EXPECT_EQ(recorder.Lines(), lines);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].text, c.onFileCalled ? caseDir / L"first.txt" + L"|" + caseDir / L"second.txt" : L"");
    const size_t entries = ReadTree(caseDir.path()).size();
    if (c.outcome == Outcome::kFromFile) EXPECT_EQ(entries, 2u);
    if (c.outcome == Outcome::kNothingDone || c.outcome == Outcome::kNoSuchResource) EXPECT_EQ(entries, 0u);
  }
}

TEST_F(UnCompressTest, PathsAreExpanded) {
  SetEnvironmentVariableW(L"KLP_ARCHIVES", ExtractFixture(L"archives").c_str());
  SetEnvironmentVariableW(L"KLP_DESTINATION", destination.c_str());
  EXPECT_TRUE(Run("return Lua_UnCompress7z('%KLP_ARCHIVES%\\\\two.7z', '%KLP_DESTINATION%', true)", L""));
  EXPECT_EQ(recorder.Lines(), (Lines{unpack::Starting(FixtureArchive(L"two"), destination), unpack::Succeeded()}));
  ExpectSameTree(destination, OracleTree(L"two"), true);
}

TEST_F(UnCompressTest, CallbacksAreReleasedOnEveryWayOut) {
  const struct {
    const char* label;
    const char* call;
    int heldDuringCall;  // references seen from inside the callback, -1: not called
  } cases[] = {
      {"destination missing", "Lua_UnCompress7z(archive, destination .. '\\\\none', true, held, held)", -1},
      {"archive missing", "Lua_UnCompress7z(archive .. '.none', destination, true, held, held)", -1},
      {"no such resource", "Lua_UnCompress7z('NONE', destination, false, held, held)", -1},
      {"unpacked", "Lua_UnCompress7z(archive, destination, true, held, held)", 2},
      {"on-file only", "Lua_UnCompress7z(archive, destination, true, held)", 1},
      {"damaged", "Lua_UnCompress7z(corrupted, destination, true, held, held)", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<ScriptValue> values = RunScript(
        "seen = -1\n"
        "function held() seen = registry_holds(held) end\n" +
            std::string(c.call) + "\nreturn registry_holds(held), seen",
        {{"archive", FixtureArchive(L"two")}, {"corrupted", FixtureArchive(L"corrupted")},
         {"destination", destination}});
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].number, 0) << "references left after the call";
    EXPECT_EQ(values[1].number, c.heldDuringCall);
  }
}

// --- destination and folders -------------------------------------------

TEST_F(UnCompressTest, MissingDestinationFailsBeforeAnythingIsReadAndIsNotCreated) {
  const std::wstring missing = dir / L"missing\\deeper";
  for (const char* call : {"Lua_UnCompress7z(archive, missing, true)", "Lua_UnCompress7z(archive .. '.none', missing, true)",
                           "Lua_UnCompress7z('APP.7Z', missing)", "Lua_UnCompress7z('NONE', missing)"}) {
    SCOPED_TRACE(call);
    recorder.Clear();
    EXPECT_FALSE(RunForBoolean(std::string("return ") + call,
                               {{"archive", FixtureArchive(L"two")}, {"missing", missing}}));
    EXPECT_EQ(recorder.Lines(), Lines{unpack::Missing(missing)});
    EXPECT_FALSE(Exists(dir / L"missing"));
  }
}

TEST_F(UnCompressTest, NestedNameCreatesTheFoldersOnItsWay) {
  EXPECT_TRUE(Run("return Lua_UnCompress7z(archive, destination, true)", FixtureArchive(L"deep")));
  ExpectSameTree(destination, OracleTree(L"deep"), true);  // a and a\b as folders, then the file
}

TEST_F(UnCompressTest, ExistingReadOnlyFileIsReplaced) {
  WriteFile(destination + L"\\first.txt", "older content");
  ASSERT_TRUE(SetFileAttributesW((destination + L"\\first.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(Run("return Lua_UnCompress7z(archive, destination, true)", FixtureArchive(L"two")));
  ExpectSameTree(destination, OracleTree(L"two"), true);
}

// Install folders as users pick them: spaces, letters beyond ASCII (the
// script passes UTF-8), and a path of 200 characters.
TEST_F(UnCompressTest, InstallFoldersWithSpacesOtherLettersAndLength200Unpack) {
  std::wstring longFolder = dir / L"long";
  while (longFolder.size() < 200) longFolder += L"\\" + std::wstring(std::min<size_t>(40, 199 - longFolder.size()), L'd');
  ASSERT_EQ(longFolder.size(), 200u);
  const std::wstring folders[] = {
      dir / L"Program Files (x86)\\Corvo Browser",
      dir / L"Corvo 浏览器\\Ünïcödé ñ",
      longFolder,
  };
  for (const std::wstring& folder : folders) {
    SCOPED_TRACE(WideToUtf8(folder));
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr), ERROR_SUCCESS);
    recorder.Clear();
    EXPECT_TRUE(RunForBoolean("return Lua_UnCompress7z(archive, destination, true)",
                              {{"archive", FixtureArchive(L"deep")}, {"destination", folder}}));
    EXPECT_EQ(recorder.Lines(), (Lines{unpack::Starting(FixtureArchive(L"deep"), folder), unpack::Succeeded()}));
    ExpectSameTree(folder, OracleTree(L"deep"), true);
  }
}

// --- on-error ------------------------------------------------------------

struct ErrorCase {
  const char* label;
  const wchar_t* held;  // the entry held open while unpacking
  const char* onError;  // the fifth argument
  bool result;
  int status;  // in the failure line; 0 when it succeeds
  bool firstWritten;
  bool secondWritten;
  int asked;  // how often on-error was called, each time with the held file's path and 32
};

const ErrorCase kErrorCases[] = {
    {"retry after freeing it", L"second.txt", "answer(0, true)", true, 0, true, true, 1},
    // The first result is read as an integer: nothing reads as 0.
    {"no answer is a retry", L"second.txt", "answer(nil, true)", true, 0, true, true, 1},
    // Asked again after each try that fails, twenty tries at the most.
    {"retry while still held", L"second.txt", "answer(0, false)", false, 11, true, false, 20},
    // A skipped entry's error is the result only if no file follows it.
    {"skip the last file", L"second.txt", "answer(1, false)", false, ERROR_SHARING_VIOLATION, true, false, 1},
    {"skip a file before another", L"first.txt", "answer(1, false)", true, 0, false, true, 1},
    {"stop", L"second.txt", "answer(2, false)", false, 11, true, false, 1},
    {"no on-error", L"second.txt", "nil", false, 11, true, false, 0},
};

TEST_F(UnCompressTest, OnErrorChoosesRetrySkipOrStop) {
  const std::wstring archive = FixtureArchive(L"two");
  const std::string oracleFirst = ReadFile(OracleTree(L"two") + L"\\first.txt");
  const std::string oracleSecond = ReadFile(OracleTree(L"two") + L"\\second.txt");
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.label);
    TempDir caseDir;
    Hold(caseDir / c.held);
    recorder.Clear();
    const std::vector<ScriptValue> values = RunScript(
        "asked = {}\n"
        "function answer(choice, release)\n"
        "  return function(path, code)\n"
        "    asked[#asked + 1] = path .. ' ' .. code\n"
        "    if release then test_release() end\n"
        "    return choice\n"
        "  end\n"
        "end\n"
        "return Lua_UnCompress7z(archive, destination, true, nil, " +
            std::string(c.onError) + "), table.concat(asked, '|')",
        {{"archive", archive}, {"destination", caseDir.path()}});
    g_held.reset();

    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].boolean, c.result);
    std::wstring asked;
    for (int i = 0; i < c.asked; ++i) asked += (i ? L"|" : L"") + caseDir / c.held + L" 32";
    EXPECT_EQ(values[1].text, asked);
    EXPECT_EQ(recorder.Lines(), (Lines{unpack::Starting(archive, caseDir.path()),
                                       c.status == 0 ? unpack::Succeeded() : unpack::Failed(c.status)}));
    EXPECT_EQ(ReadFile(caseDir / L"first.txt") == oracleFirst, c.firstWritten);
    EXPECT_EQ(ReadFile(caseDir / L"second.txt") == oracleSecond, c.secondWritten);
  }
}

// --- archives that cannot be unpacked ----------------------------------

TEST_F(UnCompressTest, UnusableArchivesGiveTheDecoderStatus) {
  CopyFileW(FixtureArchive(L"two").c_str(), (dir / L"locked.7z").c_str(), FALSE);
  const struct {
    const char* label;
    std::wstring archive;
    int status;
  } cases[] = {
      {"flipped byte in stored data", FixtureArchive(L"corrupted"), 3},
      {"cut in the middle", FixtureArchive(L"truncated"), 6},
      {"not an archive", OracleTree(L"two") + L"\\first.txt", 17},
      // An entry named ../evil.txt between two good ones: refused before
      // anything is written.
      {"entry leaving the destination", FixtureArchive(L"escape"), 16},
      // An entry named Con.txt: Windows would write its bytes to the console.
      {"entry named like a device", FixtureArchive(L"device"), 16},
      // Held open without sharing by another program: it cannot be opened.
      {"locked", dir / L"locked.7z", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir caseDir;
    const std::wstring target = caseDir / L"dest";
    CreateDirectoryW(target.c_str(), nullptr);
    if (c.status == 1) Hold(c.archive);
    recorder.Clear();
    EXPECT_FALSE(RunForBoolean("return Lua_UnCompress7z(archive, destination, true)",
                               {{"archive", c.archive}, {"destination", target}}));
    g_held.reset();
    EXPECT_EQ(recorder.Lines(), (Lines{unpack::Starting(c.archive, target), unpack::Failed(c.status)}));
    if (c.status == 16) {
      EXPECT_EQ(ReadTree(caseDir.path()).size(), 1u) << "something beside the empty destination";
    }
  }
}

}  // namespace
}  // namespace klp::test
