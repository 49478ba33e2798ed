// The file and folder script functions against the real file system of the
// test prefix, with their exact trace lines.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DebugOutputRecorder.h"
#include "KLPScriptEngine.h"
#include "MessageBoxDriver.h"
#include "PendingRenames.h"
#include "ScriptRun.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

using Lines = std::vector<std::wstring>;

// Open for reading without sharing: the system refuses to delete or move it.
UniqueFileHandle HoldOpen(const std::wstring& path) {
  return UniqueFileHandle(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Hands a path to the script as a global, so that its backslashes need no escaping in the Lua
// source; the calls below then name the global.
void SetPath(const char* global, const std::wstring& path) { KLPScriptEngine::Instance().SetGlobalString(global, path); }

// The line end belongs to the expected text. An empty path leaves nothing between the colon and
// the blank, which is how a missing argument shows.
std::wstring NotExistsLine(const wchar_t* function, const std::wstring& path) {
  return L"qv Fun:" + std::wstring(function) + L", Description:" + path + L" it's not exists!\r\n";
}

std::wstring DeleteQuestion(const std::wstring& path) {
  return L"无法删除\"" + path + L"\"，可能是被占用，请关闭占用程序后点击重试或者点击忽略在卸载完成之后手动删除！";
}

// gtest makes a new fixture object for each test, so folder and recorded lines start afresh. A
// test's local handles close before these members are destroyed, which lets go of held files
// before dir does its clean-up.
class FileFunctionsTest : public ::testing::Test {
 protected:
  TempDir dir;
  DebugOutputRecorder recorder;
};

// --- argument readings --------------------------------------------------

struct ReadingCase {
  // Lua source put between the parentheses of the call as it stands; the empty text makes a call
  // without arguments.
  const char* argument;
  const char* shown;
};

class TextArgumentTest : public FileFunctionsTest, public ::testing::WithParamInterface<ReadingCase> {};

// Lua_PathFileExists tests the text it reads, relative to the current folder,
// where files named "5", "0.5" and "true" exist.
TEST_P(TextArgumentTest, ReadsNumbersAsTheirTextAndOtherValuesAsEmpty) {
  // The file named "true" gives the boolean case its meaning: were a boolean read as its text, the
  // call would find this file and answer true, while the case expects false.
  for (const wchar_t* name : {L"5", L"0.5", L"true"}) WriteFile(dir / name, "x");
  const std::wstring previous = [] {
    wchar_t current[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, current);
    return std::wstring(current);
  }();
  ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));
  const std::wstring shown = Call(std::string("Lua_PathFileExists(") + GetParam().argument + ")");
  // Put back before the check and before dir is destroyed: the current folder belongs to the whole
  // process, and Windows does not remove a folder that is in use as one.
  SetCurrentDirectoryW(previous.c_str());
  EXPECT_EQ(shown, Utf8ToWide(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Values, TextArgumentTest,
                         ::testing::Values(ReadingCase{"5", "true"}, ReadingCase{"0.5", "true"},
                                           ReadingCase{"'5'", "true"}, ReadingCase{"true", "false"},
                                           ReadingCase{"io.stdout", "false"}, ReadingCase{"{}", "false"},
                                           ReadingCase{"nil", "false"}, ReadingCase{"", "false"}));

TEST_F(FileFunctionsTest, PathArgumentsAreExpandedAndTextArgumentsAreNot) {
  SetEnvironmentVariableW(L"KLP_FILES_DIR", dir.path().c_str());
  WriteFile(dir / L"a.txt", "x");
  // The file does exist, so false shows that the percent signs were taken literally. Four
  // backslashes here are two in the Lua source and one in the path.
  EXPECT_EQ(Call("Lua_PathFileExists('%KLP_FILES_DIR%\\\\a.txt')"), L"false");
  EXPECT_EQ(Call("Lua_CreateDirectory('%KLP_FILES_DIR%\\\\made')"), L"true");
  EXPECT_TRUE(Exists(dir / L"made"));
  // The trace has the expanded path, not the text the script passed.
  EXPECT_EQ(recorder.Lines(), Lines{L"qv Create Directory " + (dir / L"made") + L"!\r\n"});
}

// --- Lua_CreateDirectory ------------------------------------------------

TEST_F(FileFunctionsTest, CreateDirectoryMakesMissingParentsAndTellsOnlyWhenItCreated) {
  SetPath("p", dir / L"a\\b\\c");
  EXPECT_EQ(Call("Lua_CreateDirectory(p)"), L"true");
  EXPECT_TRUE(Exists(dir / L"a\\b\\c"));
  EXPECT_EQ(Call("Lua_CreateDirectory(p)"), L"true");  // already there: no line
  // One line for the whole call, with the full path, although a, a\b and a\b\c were all made by
  // it.
  EXPECT_EQ(recorder.Lines(), Lines{L"qv Create Directory " + (dir / L"a\\b\\c") + L"!\r\n"});
}

TEST_F(FileFunctionsTest, CreateDirectoryFailsWhereAFileIsInTheWayOrNoPathIsGiven) {
  WriteFile(dir / L"file", "x");
  SetPath("p", dir / L"file");
  EXPECT_EQ(Call("Lua_CreateDirectory(p)"), L"false");
  // A userdata (as the script string types are) reads as the empty text.
  EXPECT_EQ(Call("Lua_CreateDirectory(io.stdout)"), L"false");
  // Both failures use the "not exists" wording, even the first, where a file of that name is
  // there.
  EXPECT_EQ(recorder.Lines(), (Lines{NotExistsLine(L"Lua_CreateDirectory", dir / L"file"),
                                     NotExistsLine(L"Lua_CreateDirectory", L"")}));
}

// --- Lua_CopyFile and Lua_MoveFile --------------------------------------

struct TransferCase {
  const char* call;          // with the arguments after source and destination
  const char* verb;          // as the trace line says it
  // True when the third argument counts as true in Lua: what is inside the source goes over,
  // without the source folder itself.
  bool contentsOnly;
  bool sourceStays;
};

// Adds a source tree with one file at the top and one in a subfolder, so that a transfer which
// stops at the first level is noticed. The destination is left to each test, since they differ in
// whether it exists.
class TransferTest : public FileFunctionsTest, public ::testing::WithParamInterface<TransferCase> {
 protected:
  void MakeSource() {
    CreateDirectoryW((dir / L"src").c_str(), nullptr);
    CreateDirectoryW((dir / L"src\\sub").c_str(), nullptr);
    WriteFile(dir / L"src\\a.txt", "alpha");
    WriteFile(dir / L"src\\sub\\b.txt", "beta");
    SetPath("s", dir / L"src");
  }
};

TEST_P(TransferTest, PutsTheFolderOrItsContentsIntoTheDestination) {
  const TransferCase& c = GetParam();
  MakeSource();
  CreateDirectoryW((dir / L"dest").c_str(), nullptr);
  SetPath("d", dir / L"dest");

  EXPECT_EQ(Call(c.call), L"true");

  // With the folder itself transferred, the file lands at dest\src\a.txt; with its contents only,
  // at dest\a.txt.
  const std::wstring landed = c.contentsOnly ? dir / L"dest" : dir / L"dest\\src";
  EXPECT_EQ(ReadFile(landed + L"\\a.txt"), "alpha");
  EXPECT_EQ(ReadFile(landed + L"\\sub\\b.txt"), "beta");
  // Looks at the file rather than at src, so the check holds for both kinds of move whatever
  // becomes of the emptied folder.
  EXPECT_EQ(Exists(dir / L"src\\a.txt"), c.sourceStays);
  // A contents-only transfer is traced with the wildcard the source gets, as in src\*, not with
  // the path the script gave.
  const std::wstring source = c.contentsOnly ? dir / L"src\\*" : dir / L"src";
  // Unlike the "not exists" and "Create Directory" lines, this one has no line end; the comparison
  // is exact, so adding one would fail here.
  EXPECT_EQ(recorder.Lines(), Lines{L"qv " + Utf8ToWide(c.verb) + L" " + source + L" to " + (dir / L"dest") + L" !"});
}

INSTANTIATE_TEST_SUITE_P(
    Operations, TransferTest,
    ::testing::Values(TransferCase{"Lua_CopyFile(s, d)", "Copy", false, true},
                      TransferCase{"Lua_CopyFile(s, d, false)", "Copy", false, true},
                      TransferCase{"Lua_CopyFile(s, d, 0)", "Copy", true, true},  // 0 is true in Lua
                      TransferCase{"Lua_MoveFile(s, d)", "Move", false, false},
                      TransferCase{"Lua_MoveFile(s, d, '')", "Move", true, false}));

// Wine's shell refuses to move into a folder that is not there yet; Windows
// makes it, as it does for a copy.
TEST_F(TransferTest, CopyMakesMissingDestinationFolders) {
  // Borrows only MakeSource from the parameterized fixture. This is a plain TEST_F, so GetParam()
  // has no value here and must not be called.
  MakeSource();
  SetPath("d", dir / L"new\\dest");
  EXPECT_EQ(Call("Lua_CopyFile(s, d, true)"), L"true");
  EXPECT_EQ(ReadFile(dir / L"new\\dest\\a.txt"), "alpha");
}

// Wine's shell moves without reporting what fails on the way; it refuses a
// move into a missing folder up front (Windows would make the folder), and
// that refusal is the move failure this test bed can show.
TEST_F(FileFunctionsTest, AFailedCopyOrMoveTellsTheShellsCode) {
  WriteFile(dir / L"a.txt", "x");
  SetPath("s", dir / L"a.txt");
  SetPath("badName", dir / L"bad|name");  // no file system takes this name
  SetPath("missingFolder", dir / L"missing\\a.txt");
  // Lua evaluates the list from left to right, so the copy's lines come before the move's in the
  // trace.
  EXPECT_EQ(Call("Lua_CopyFile(s, badName), Lua_MoveFile(s, missingFolder)"), L"false, false");
  EXPECT_TRUE(Exists(dir / L"a.txt"));
  const Lines lines = recorder.Lines();
  // Two lines for each failure, first the paths and then the shell's code. It is an ASSERT because
  // the indexes below reach up to lines[3].
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], L"qv Copy " + (dir / L"a.txt") + L" to " + (dir / L"bad|name") + L" failed!");
  EXPECT_EQ(lines[2], L"qv Move " + (dir / L"a.txt") + L" to " + (dir / L"missing\\a.txt") + L" failed!");
  // Only the beginning and the line end of the code lines are compared, so the test does not
  // depend on which code the shell reports. rfind with position 0 is a starts-with test.
  for (const std::wstring& codeLine : {lines[1], lines[3]}) {
    EXPECT_EQ(codeLine.rfind(L"qv SHFileOperation error code : 0x", 0), 0u) << codeLine;
    EXPECT_EQ(codeLine.substr(codeLine.size() - 2), L"\r\n");
  }
}

TEST_F(FileFunctionsTest, CopyMoveAndRenameOfAMissingSourceLeaveTheDestinationAlone) {
  SetPath("s", dir / L"missing");
  SetPath("d", dir / L"dest");
  // All three check the source before anything else happens: each leaves just its own "not exists"
  // line, with no failure line and no shell code.
  EXPECT_EQ(Call("Lua_CopyFile(s, d), Lua_MoveFile(s, d, true), Lua_RenameFile(s, d)"), L"false, false, false");
  EXPECT_FALSE(Exists(dir / L"dest"));
  EXPECT_EQ(recorder.Lines(), (Lines{NotExistsLine(L"Lua_CopyFile", dir / L"missing"),
                                     NotExistsLine(L"Lua_MoveFile", dir / L"missing"),
                                     NotExistsLine(L"Lua_RenameFile", dir / L"missing")}));
}

// --- Lua_RenameFile -----------------------------------------------------

TEST_F(FileFunctionsTest, RenameReplacesAnExistingDestination) {
  WriteFile(dir / L"a.txt", "new");
  WriteFile(dir / L"b.txt", "old");
  SetPath("s", dir / L"a.txt");
  SetPath("d", dir / L"b.txt");
  EXPECT_EQ(Call("Lua_RenameFile(s, d)"), L"true");
  EXPECT_FALSE(Exists(dir / L"a.txt"));
  EXPECT_EQ(ReadFile(dir / L"b.txt"), "new");
  // The trace says MoveFile, not the name of the script function, and has no line end.
  EXPECT_EQ(recorder.Lines(), Lines{L"qv MoveFile " + (dir / L"a.txt") + L" to " + (dir / L"b.txt") + L" !"});
}

TEST_F(FileFunctionsTest, RenameIntoAMissingFolderFails) {
  WriteFile(dir / L"a.txt", "x");
  SetPath("s", dir / L"a.txt");
  SetPath("d", dir / L"no\\such\\folder\\a.txt");
  EXPECT_EQ(Call("Lua_RenameFile(s, d)"), L"false");
  EXPECT_TRUE(Exists(dir / L"a.txt"));
  // A failed rename leaves this single line; a failed copy or move adds one with the shell's error
  // code.
  EXPECT_EQ(recorder.Lines(),
            Lines{L"qv MoveFile " + (dir / L"a.txt") + L" to " + (dir / L"no\\such\\folder\\a.txt") + L" failed!"});
}

// --- Lua_DeleteFile and its question ------------------------------------

TEST_F(FileFunctionsTest, DeleteFileRemovesFoldersWithContentsAndAsksNothingForMissingPaths) {
  CreateDirectoryW((dir / L"folder").c_str(), nullptr);
  WriteFile(dir / L"folder\\a.txt", "x");
  // Stands ready with an answer in case a question does come up, and its empty Seen() below shows
  // that none did.
  MessageBoxDriver boxes(Always(IDIGNORE));
  SetPath("folder", dir / L"folder");
  SetPath("missing", dir / L"missing");
  EXPECT_EQ(Call("Lua_DeleteFile(folder)"), L"true");
  EXPECT_EQ(Call("Lua_DeleteFile(missing)"), L"true");
  EXPECT_FALSE(Exists(dir / L"folder"));
  EXPECT_TRUE(boxes.Seen().empty());
  EXPECT_TRUE(recorder.Lines().empty());
}

TEST_F(FileFunctionsTest, IgnoreKeepsTheFileInUseAndAnswersTrue) {
  const std::wstring path = dir / L"held.txt";
  WriteFile(path, "x");
  const UniqueFileHandle hold = HoldOpen(path);
  MessageBoxDriver boxes(Always(IDIGNORE));
  SetPath("p", path);
  // True here does not mean deleted: after Ignore the script goes on as if the file were gone, and
  // only the trace tells of the failure.
  EXPECT_EQ(Call("Lua_DeleteFile(p)"), L"true");
  EXPECT_TRUE(Exists(path));
  const auto seen = boxes.Seen();
  // An ASSERT, since seen[0] is read next. One entry also shows that Ignore is not followed by a
  // second question.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"提示");
  EXPECT_EQ(seen[0].text, DeleteQuestion(path));
  EXPECT_TRUE(seen[0].HasButton(IDABORT) && seen[0].HasButton(IDRETRY) && seen[0].HasButton(IDIGNORE));
  // Wine reports the sharing violation as the shell's code.
  EXPECT_EQ(recorder.Lines(), (Lines{L"qv Delete " + path + L" failed!\r\n", L"qv SHFileOperation error code : 0x20\r\n"}));
}

TEST_F(FileFunctionsTest, RetryAsksAgainWhileTheFileIsHeldAndDeletesItOnceReleased) {
  const std::wstring path = dir / L"held.txt";
  WriteFile(path, "x");
  UniqueFileHandle hold = HoldOpen(path);
  // The handler uses asked and hold by reference, so both are declared before boxes and outlive
  // it.
  int asked = 0;
  MessageBoxDriver boxes([&](const MessageBoxInfo&) {
    // The first Retry meets the file still held and brings the second question. The handle is
    // closed before the second answer is given, so the attempt after it succeeds.
    if (++asked == 2) hold.reset();  // the user closes the other program
    return IDRETRY;
  });
  SetPath("p", path);
  EXPECT_EQ(Call("Lua_DeleteFile(p)"), L"true");
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(boxes.Seen().size(), 2u);
  // Neither failed attempt is traced; the failure lines of the Ignore case come only when the
  // deletion is given up.
  EXPECT_TRUE(recorder.Lines().empty());
}

// Abort ends the process, so it runs in a child: this program again, told by
// an environment variable which file to delete while the parent holds it and
// answers the question.
TEST(DeleteFileAbortTest, AbortEndsTheProcessWithExitCodeZero) {
  const std::wstring childPath = Env(L"KLP_TEST_ABORT_PATH");
  // The child's branch. Without it the child would start a child of its own, and so on.
  if (!childPath.empty()) {
    SetPath("p", childPath);
    Call("Lua_DeleteFile(p)");
    // Reached only if Abort did not end the process. The failure makes the child's test run end
    // with a nonzero code, which the parent can tell from Abort's 0.
    ADD_FAILURE() << "Lua_DeleteFile returned after Abort";
    return;
  }
  TempDir dir;
  const std::wstring path = dir / L"held.txt";
  WriteFile(path, "x");
  const UniqueFileHandle hold = HoldOpen(path);

  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  LaunchOptions abortPath;
  abortPath.environment = {{L"KLP_TEST_ABORT_PATH", path}};
  // The filter makes the child run this same test and nothing else; the variable then sends it
  // into the branch above.
  const ChildProcess child(self, L"--gtest_filter=DeleteFileAbortTest.*", abortPath);
  ASSERT_TRUE(child.started());

  // Needs the child's id, so it starts after the child. The order does no harm, as the question
  // stays open until it is answered.
  MessageBoxDriver boxes(Always(IDABORT), child.id());
  // Two minutes at most, so a question that goes unanswered fails the test instead of hanging it.
  // The exit code means something only once the process has ended.
  ASSERT_TRUE(child.WaitForExit(120000));
  EXPECT_EQ(child.ExitCode(), 0u);
  EXPECT_TRUE(Exists(path));
  const auto seen = boxes.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, DeleteQuestion(path));
}

// --- Lua_DeleteFileEx ---------------------------------------------------

TEST_F(FileFunctionsTest, DeleteFileExNeverAsksAndAnswersWhetherThePathIsGone) {
  WriteFile(dir / L"plain.txt", "x");
  WriteFile(dir / L"held.txt", "x");
  const UniqueFileHandle hold = HoldOpen(dir / L"held.txt");
  MessageBoxDriver boxes(Always(IDIGNORE));
  SetPath("plain", dir / L"plain.txt");
  SetPath("held", dir / L"held.txt");
  SetPath("missing", dir / L"missing.txt");
  // The answer is about the path, not about work done: a missing file gives true just as a deleted
  // one does, and only the held one gives false.
  EXPECT_EQ(Call("Lua_DeleteFileEx(plain), Lua_DeleteFileEx(held), Lua_DeleteFileEx(missing)"), L"true, false, true");
  EXPECT_FALSE(Exists(dir / L"plain.txt"));
  EXPECT_TRUE(Exists(dir / L"held.txt"));
  EXPECT_TRUE(boxes.Seen().empty());
  // The held file leaves no trace either, so the returned false is the script's only sign of it.
  EXPECT_TRUE(recorder.Lines().empty());
}

// --- Lua_DelFileRecursive and Lua_DelFileRecursiveEx ---------------------

TEST_F(FileFunctionsTest, DelFileRecursiveAnswersTrueOnlyWhenNothingWasThere) {
  CreateDirectoryW((dir / L"tree").c_str(), nullptr);
  CreateDirectoryW((dir / L"tree\\sub").c_str(), nullptr);
  WriteFile(dir / L"tree\\sub\\locked.txt", "x");
  // A plain DeleteFileW refuses a read-only file, so the tree disappears only if the function
  // copes with the attribute.
  SetFileAttributesW((dir / L"tree\\sub\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFile(dir / L"single.txt", "x");
  SetPath("tree", dir / L"tree");
  SetPath("single", dir / L"single.txt");
  SetPath("missing", dir / L"missing");

  EXPECT_EQ(Call("Lua_DelFileRecursive(tree)"), L"");  // no value: the script sees nil
  EXPECT_EQ(Call("Lua_DelFileRecursive(single)"), L"");
  EXPECT_EQ(Call("Lua_DelFileRecursive(missing)"), L"true");
  EXPECT_FALSE(Exists(dir / L"tree"));
  EXPECT_FALSE(Exists(dir / L"single.txt"));
  // Seven lines for three calls: four for the tree, with a DeleteDirectories line for each folder,
  // the parent first; two for the single file; one for the missing path, which ends after the
  // entry line. Deleted files are not named.
  EXPECT_EQ(recorder.Lines(), (Lines{L"qv Lua_DelFileRecursive", L"qv PathIsDirectoryW",
                                     L"qv KLPScriptEngine::DeleteDirectories " + (dir / L"tree"),
                                     L"qv KLPScriptEngine::DeleteDirectories " + (dir / L"tree\\sub"),
                                     L"qv Lua_DelFileRecursive", L"qv Path is file!", L"qv Lua_DelFileRecursive"}));
}

struct CallbackCase {
  const char* call;  // PATH stands for the path argument
  bool calledBack;
};

class DelFileRecursiveExTest : public FileFunctionsTest, public ::testing::WithParamInterface<CallbackCase> {
 protected:
  // Puts the global's name in place of PATH, so "Lua_DelFileRecursiveEx(PATH, f)" becomes
  // "Lua_DelFileRecursiveEx(tree, f)". A case without PATH would make replace throw
  // std::out_of_range.
  std::wstring RunCase(const std::string& pathGlobal) {
    std::string call = GetParam().call;
    call.replace(call.find("PATH"), 4, pathGlobal);
    return Call(call);
  }
};

// A file in use inside the folder and one given directly; only a function as
// the last argument hears about them.
TEST_P(DelFileRecursiveExTest, TellsTheLastArgumentAboutEachFileItCouldNotDelete) {
  CreateDirectoryW((dir / L"tree").c_str(), nullptr);
  WriteFile(dir / L"tree\\held.txt", "x");
  WriteFile(dir / L"tree\\free.txt", "x");
  WriteFile(dir / L"alone.txt", "x");
  const UniqueFileHandle holdInside = HoldOpen(dir / L"tree\\held.txt");
  const UniqueFileHandle holdAlone = HoldOpen(dir / L"alone.txt");
  SetPath("tree", dir / L"tree");
  SetPath("alone", dir / L"alone.txt");
  // Emptying failed here keeps one case's entries out of the next. f returns 7 so that the empty
  // results below also show that the callback's value does not become the function's own.
  RunScript("failed = {} function f(path, code) failed[#failed + 1] = path .. ':' .. code return 7 end");

  EXPECT_EQ(RunCase("tree"), L"");
  EXPECT_EQ(RunCase("alone"), L"");
  EXPECT_FALSE(Exists(dir / L"tree\\free.txt"));
  EXPECT_TRUE(Exists(dir / L"tree\\held.txt"));
  // 32 is the system's sharing violation, caused by the handles from HoldOpen. The order is that
  // of the two calls, tree before alone; free.txt must not appear, since it was deleted.
  const std::wstring expected =
      GetParam().calledBack ? Quoted((dir / L"tree\\held.txt") + L":32") + L", " + Quoted((dir / L"alone.txt") + L":32")
                            : L"";
  // Unpacking shows each entry as a value of its own, and an empty table as no value at all.
  EXPECT_EQ(Call("table.unpack(failed)"), expected);
  // The same lines with and without a callback: a file that could not be deleted is reported to
  // the function alone, never in the trace.
  EXPECT_EQ(recorder.Lines(), (Lines{L"qv Lua_DelFileRecursiveEx", L"qv PathIsDirectoryW",
                                     L"qv KLPScriptEngine::DeleteDirectoriesEx " + (dir / L"tree"),
                                     L"qv Lua_DelFileRecursiveEx", L"qv Path is file!"}));
}

// The last two cases settle that position decides: f is called when 'x' stands before it and
// ignored when 'x' follows it.
INSTANTIATE_TEST_SUITE_P(Callbacks, DelFileRecursiveExTest,
                         ::testing::Values(CallbackCase{"Lua_DelFileRecursiveEx(PATH)", false},
                                           CallbackCase{"Lua_DelFileRecursiveEx(PATH, f)", true},
                                           CallbackCase{"Lua_DelFileRecursiveEx(PATH, 'x', f)", true},
                                           CallbackCase{"Lua_DelFileRecursiveEx(PATH, f, 'x')", false}));

// --- Lua_DeleteFileAfterReboot ------------------------------------------

TEST_F(FileFunctionsTest, DeleteFileAfterRebootRegistersThePathWithTheSystem) {
  WriteFile(dir / L"later.txt", "x");
  SetPath("p", dir / L"later.txt");
  SetPath("missing", dir / L"missing.txt");
  // A missing path answers true as well, so the script cannot tell from the result whether there
  // was a file to delete.
  EXPECT_EQ(Call("Lua_DeleteFileAfterReboot(p), Lua_DeleteFileAfterReboot(missing)"), L"true, true");
  EXPECT_TRUE(Exists(dir / L"later.txt"));

  const std::vector<PendingRename> pending = PendingRenames();
  ASSERT_FALSE(pending.empty());
  EXPECT_EQ(pending[0].source, L"\\??\\" + (dir / L"later.txt"));
  EXPECT_EQ(recorder.Lines(), (Lines{L"qv Lua_DeleteFileAfterReboot", L"qv Lua_DeleteFileAfterReboot"}));
}

// --- names ----------------------------------------------------------------

TEST_F(FileFunctionsTest, MakeUniqueNameKeepsAFreeNameAndAvoidsATakenOne) {
  WriteFile(dir / L"taken.txt", "x");
  SetPath("free", dir / L"free.txt");
  SetPath("taken", dir / L"taken.txt");
  EXPECT_EQ(Call("Lua_PathYetAnotherMakeUniqueName(free)"), Quoted(dir / L"free.txt"));
  // Call shows a string in quotes, so the comparison starts with one and the substr below takes
  // off the first and last character to get the path.
  const std::wstring unique = Call("Lua_PathYetAnotherMakeUniqueName(taken)");
  // Windows answers "taken (2).txt"; Wine 8 loses the extension. Both begin so.
  EXPECT_EQ(unique.rfind(L"\"" + (dir / L"taken (2)"), 0), 0u) << unique;
  // The function only proposes a name; it must not create the file.
  EXPECT_FALSE(Exists(unique.substr(1, unique.size() - 2)));
}

TEST_F(FileFunctionsTest, GetTempFileNameLeavesAnEmptyFileBehind) {
  SetEnvironmentVariableW(L"KLP_FILES_DIR", dir.path().c_str());
  const std::wstring shown = Call("Lua_GetTempFileName('%KLP_FILES_DIR%', 'klpx')");
  // Longer than the two quotes alone, so that the substr below has a name to take out.
  ASSERT_GT(shown.size(), 2u);
  const std::wstring name = shown.substr(1, shown.size() - 2);
  EXPECT_EQ(name.rfind(dir / L"klp", 0), 0u) << name;  // the system uses three prefix letters
  // The file exists already when the script gets the name, which keeps the name taken; a caller
  // that wants only a name has to delete it.
  EXPECT_TRUE(Exists(name));
  EXPECT_EQ(ReadFile(name), "");
  SetPath("missing", dir / L"missing");
  // A folder that does not exist gives nil, not an empty string, so a script can test the result
  // directly.
  EXPECT_EQ(Call("Lua_GetTempFileName(missing, 'klp')"), L"nil");
}

TEST_F(FileFunctionsTest, GetTempPathFallsBackToLocalAppDataWhenTheTempPathDoesNotFit) {
  wchar_t temp[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, temp);
  EXPECT_EQ(Call("Lua_GetTempPath()"), Quoted(temp));
  EXPECT_TRUE(recorder.Lines().empty());

  // 303 characters, more than the 260 of MAX_PATH, so the path cannot fit into a buffer of that
  // size.
  const std::wstring tooLong = L"C:\\" + std::wstring(300, L't');
  const std::wstring shown = [&] {
    // GetTempPathW looks at TMP before the other variables, so this one is enough. The lambda ends
    // the override right after the call, before the remaining lines and later tests could see it.
    ScopedEnv tmp(L"TMP", tooLong.c_str());
    return Call("Lua_GetTempPath()");
  }();
  wchar_t local[MAX_PATH] = L"";
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, local, CSIDL_LOCAL_APPDATA, FALSE));
  EXPECT_EQ(shown, Quoted(local));
  // Exactly one line: the first call, whose path did fit, left none.
  EXPECT_EQ(recorder.Lines(), Lines{L"qv GetTempPath Failed!"});
}

}  // namespace
}  // namespace klp::test
