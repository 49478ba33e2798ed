// The registry script functions against the test prefix's registry, read
// back through the Win32 API. The test program is 64-bit, so it sees the
// 64-bit view; the shipped 32-bit installer writes HKLM\Software to the
// 32-bit view with the same code.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DebugOutputRecorder.h"
#include "KLPScriptEngine.h"
#include "RegistryRead.h"
#include "ScriptRun.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::wstring>;

// Creates the key with any missing parents, or opens it if it exists, then writes one value. The
// size counts bytes and nothing is added to it, so a caller can store a text without its
// terminator. ASSERT_EQ needs a void function and leaves only this one: after a failed create the
// calling test runs on, already marked as failed.
void Store(HKEY root, const std::wstring& subKey, const std::wstring& name, DWORD type, const void* data, size_t bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(bytes));
  RegCloseKey(key);
}

void StoreText(HKEY root, const std::wstring& subKey, const std::wstring& name, const std::wstring& text) {
  // The size covers the closing zero: "old" takes (3 + 1) * 2 = 8 bytes.
  Store(root, subKey, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

// A text as stored with its terminator.
Bytes TextBytes(const std::wstring& text) {
  // c_str() guarantees a zero unit after the last character, so reading one unit past size() is
  // allowed. L"5" gives the bytes 35 00 00 00 (hex).
  const auto* begin = reinterpret_cast<const uint8_t*>(text.c_str());
  return Bytes(begin, begin + (text.size() + 1) * sizeof(wchar_t));
}

// Each test works below a key of its own, removed before and after.
class RegistryFunctionsTest : public ::testing::Test {
 protected:
  // Derives the key from the running test's name, so tests don't see each other's values. A
  // parameterised name holds a slash: StoresTheDataAsItsTypeSays/3 becomes
  // StoresTheDataAsItsTypeSays_3. Deleting first clears what a broken-off run left behind, which
  // the overwrite cases would otherwise trip over. The script global of the same name lets the Lua
  // snippets use the path without escaping its backslashes.
  RegistryFunctionsTest() {
    sub = L"Software\\KlpTest\\" + Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (wchar_t& c : sub) {
      if (c == L'/') c = L'_';  // parameterised names
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, sub.c_str());
    KLPScriptEngine::Instance().SetGlobalString("sub", sub);
  }
  ~RegistryFunctionsTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, sub.c_str()); }

  // Path below HKEY_CURRENT_USER without a closing backslash; tests put one in front of each
  // deeper name they append.
  std::wstring sub;
  // Tests compare its lines as a whole list, so one unexpected debug line fails them.
  DebugOutputRecorder recorder;
};

// --- root names ---------------------------------------------------------

struct RootCase {
  // Pasted between single quotes into the Lua call.
  const char* name;
  HKEY root;
  const wchar_t* subKey;
};

// The first base brings the fixture with its key and recorder, the second GetParam(); the other
// parameterised suites here are built the same way.
class RootNameTest : public RegistryFunctionsTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootNameTest, EachRootNameReachesItsKey) {
  const RootCase& c = GetParam();
  // These keys lie outside the fixture's own key, so its cleaning doesn't reach them. The test
  // clears the place itself, and the Lua_RegDel call below removes what it wrote.
  RegDeleteTreeW(c.root, c.subKey);
  KLPScriptEngine::Instance().SetGlobalString("rootSub", c.subKey);
  const std::string root = std::string("'") + c.name + "'";
  EXPECT_EQ(Call("Lua_RegAdd(" + root + ", rootSub, 'v', 'REG_SZ', 'here', true)"), L"true");
  // Read through the Win32 API before Lua_RegQuery is tried: if adding and querying both mapped a
  // name to the same wrong root, the script calls alone would still agree with each other.
  EXPECT_EQ(ReadRegValue(c.root, c.subKey, L"v").bytes, TextBytes(L"here"));
  EXPECT_EQ(Call("Lua_RegQuery(" + root + ", rootSub, 'v')"), L"\"here\"");
  EXPECT_EQ(Call("Lua_RegDel(" + root + ", rootSub)"), L"true");
  EXPECT_TRUE(RegKeyAbsent(c.root, c.subKey));
  EXPECT_TRUE(recorder.Lines().empty());
}

// The HKU path starts in the existing .DEFAULT key because Windows refuses new keys directly below
// HKEY_USERS.
INSTANTIATE_TEST_SUITE_P(Roots, RootNameTest,
                         ::testing::Values(RootCase{"HKCR", HKEY_CLASSES_ROOT, L"KlpTest.Roots"},
                                           RootCase{"HKCU", HKEY_CURRENT_USER, L"Software\\KlpTest\\Roots"},
                                           RootCase{"HKLM", HKEY_LOCAL_MACHINE, L"Software\\KlpTest\\Roots"},
                                           RootCase{"HKU", HKEY_USERS, L".DEFAULT\\Software\\KlpTest\\Roots"},
                                           RootCase{"HKCC", HKEY_CURRENT_CONFIG, L"Software\\KlpTest\\Roots"}));

TEST_F(RegistryFunctionsTest, ARootNameInSmallLettersReachesNothing) {
  StoreText(HKEY_CURRENT_USER, sub, L"v", L"kept");
  // Four backslashes in the C++ literal are two in the Lua source and one in the path. The call
  // returns true although nothing is written, so the result alone proves nothing and the registry
  // is checked too.
  EXPECT_EQ(Call("Lua_RegAdd('hkcu', sub .. '\\\\new', 'v', 'REG_SZ', 'x', true)"), L"true");
  EXPECT_TRUE(RegKeyAbsent(HKEY_CURRENT_USER, sub + L"\\new"));
  EXPECT_EQ(Call("Lua_RegQuery('hkcu', sub, 'v')"), L"nil");
  EXPECT_EQ(Call("Lua_RegDel('hkcu', sub), Lua_RegDel('hkcu', sub, 'v')"), L"true, true");
  EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, sub, L"v").bytes, TextBytes(L"kept"));
  // Of the four calls only the query leaves a line; 6 is ERROR_INVALID_HANDLE.
  EXPECT_EQ(recorder.Lines(), Lines{L"qv OpenKey hkcu failed, errcode: 6\r\n"});
}

// --- Lua_RegAdd -----------------------------------------------------------

struct AddCase {
  const char* type;
  // Lua source, pasted without quotes, so a text brings its own: '258' arrives as a string,
  // 4294967295 as a number.
  const char* data;
  // When false, the two fields below are not compared.
  bool written;
  DWORD storedType;
  Bytes storedBytes;
};

class RegAddTypeTest : public RegistryFunctionsTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(RegAddTypeTest, StoresTheDataAsItsTypeSays) {
  const AddCase& c = GetParam();
  SetEnvironmentVariableW(L"KLP_REG_VAR", L"expanded");
  // The closing false would keep an existing value, but the fixture has just removed the key, so
  // there is none to keep.
  EXPECT_EQ(Call(std::string("Lua_RegAdd('HKCU', sub, 'v', '") + c.type + "', " + c.data + ", false)"), L"true");
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, sub));  // also when nothing is written
  const RegValue stored = ReadRegValue(HKEY_CURRENT_USER, sub, L"v");
  // Stops here on a mismatch, so type and bytes are not compared for a value that is missing.
  ASSERT_EQ(stored.present, c.written);
  if (!c.written) return;
  EXPECT_EQ(stored.type, c.storedType);
  EXPECT_EQ(stored.bytes, c.storedBytes);
}

// REG_DWORD data is stored lowest byte first: 258 is 0x0102 and gives 02 01 00 00. A text that is
// no number gives 0. REG_BINARY reads hex digits in pairs, and an odd last digit makes a byte of
// its own: 'abc' gives AB 0C. Type names are case-sensitive, and one that isn't recognised still
// returns true without writing a value.
INSTANTIATE_TEST_SUITE_P(
    Types, RegAddTypeTest,
    ::testing::Values(AddCase{"REG_SZ", "'plain'", true, REG_SZ, TextBytes(L"plain")},
                      AddCase{"REG_SZ", "'%KLP_REG_VAR%\\\\x'", true, REG_SZ, TextBytes(L"expanded\\x")},
                      AddCase{"REG_SZ", "5", true, REG_SZ, TextBytes(L"5")},
                      AddCase{"REG_SZ", "'青禾'", true, REG_SZ, TextBytes(L"青禾")},
                      // kept unexpanded and typed REG_SZ
                      AddCase{"REG_EXPAND_SZ", "'%KLP_REG_VAR%\\\\x'", true, REG_SZ, TextBytes(L"%KLP_REG_VAR%\\x")},
                      AddCase{"REG_DWORD", "4294967295", true, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
                      AddCase{"REG_DWORD", "-1", true, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
                      AddCase{"REG_DWORD", "'258'", true, REG_DWORD, {0x02, 0x01, 0x00, 0x00}},
                      AddCase{"REG_DWORD", "'many'", true, REG_DWORD, {0x00, 0x00, 0x00, 0x00}},
                      AddCase{"REG_BINARY", "'abc'", true, REG_BINARY, {0xAB, 0x0C}},
                      AddCase{"REG_BINARY", "''", true, REG_BINARY, {}},
                      AddCase{"REG_QWORD", "1", false, REG_NONE, {}},
                      AddCase{"reg_sz", "'x'", false, REG_NONE, {}}));

struct OverwriteCase {
  // Starts with its own comma, so the empty text leaves the argument out altogether, which differs
  // in Lua from passing nil.
  const char* flag;
  const wchar_t* after;
};

class RegAddOverwriteTest : public RegistryFunctionsTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(RegAddOverwriteTest, KeepsAnExistingValueUnlessToldToOverwrite) {
  // An empty value name stands for the key's default value.
  StoreText(HKEY_CURRENT_USER, sub, L"", L"old");
  EXPECT_EQ(Call(std::string("Lua_RegAdd('HKCU', sub, '', 'REG_SZ', 'new'") + GetParam().flag + ")"), L"true");
  EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, sub, L"").bytes, TextBytes(GetParam().after));
  EXPECT_TRUE(recorder.Lines().empty());
}

// A missing flag, false and nil all keep the old text. 0 overwrites because Lua counts every value
// except false and nil as true.
INSTANTIATE_TEST_SUITE_P(Flags, RegAddOverwriteTest,
                         ::testing::Values(OverwriteCase{"", L"old"}, OverwriteCase{", false", L"old"},
                                           OverwriteCase{", nil", L"old"}, OverwriteCase{", true", L"new"},
                                           OverwriteCase{", 0", L"new"}));

TEST_F(RegistryFunctionsTest, RegAddMakesMissingKeysOnTheWay) {
  EXPECT_EQ(Call("Lua_RegAdd('HKCU', sub .. '\\\\a\\\\b', 'v', 'REG_DWORD', 7, false)"), L"true");
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, sub + L"\\a\\b", L"v").bytes, (Bytes{7, 0, 0, 0}));
}

// A text of any length is stored whole, variables expanded, and read back
// whole (a 260-unit buffer once cut it at 259 without a word).
TEST_F(RegistryFunctionsTest, LongTextsAreStoredWhole) {
  ScopedEnv longTest(L"KLP_LONG_TEST", L"/tail");
  // 100 repeats of ten digits make 1000 characters. The comparison runs inside Lua, so a failure
  // prints false instead of the whole text.
  EXPECT_EQ(Call("Lua_RegAdd('HKCU', sub, 'long', 'REG_SZ', string.rep('0123456789', 100), true)"), L"true");
  EXPECT_EQ(Call("Lua_RegQuery('HKCU', sub, 'long') == string.rep('0123456789', 100)"), L"true");
  // 300 characters plus the five of "/tail" make 305, so the expanded result is also longer than
  // 260.
  EXPECT_EQ(Call("Lua_RegAdd('HKCU', sub, 'expanded', 'REG_SZ', string.rep('x', 300) .. '%KLP_LONG_TEST%', true)"),
            L"true");
  EXPECT_EQ(Call("Lua_RegQuery('HKCU', sub, 'expanded') == string.rep('x', 300) .. '/tail'"), L"true");
}

// --- Lua_RegQuery ---------------------------------------------------------

struct QueryCase {
  const char* name;
  // The result as Call() shows it: strings stand in double quotes and numbers don't, so a number
  // returned as text would fail.
  const char* shown;
};

class RegQueryTest : public RegistryFunctionsTest, public ::testing::WithParamInterface<QueryCase> {
 protected:
  // Writes all the values anew for each parameter, since the fixture removes the key between
  // tests. The name 'missing' must stay unused here, because one case queries it.
  void StoreEveryKind() {
    const HKEY cu = HKEY_CURRENT_USER;
    StoreText(cu, sub, L"", L"default");
    StoreText(cu, sub, L"sz", L"text");
    StoreText(cu, sub, L"emptySz", L"");
    const std::wstring expand = L"%PATH%\\x";
    Store(cu, sub, L"expand", REG_EXPAND_SZ, expand.c_str(), (expand.size() + 1) * sizeof(wchar_t));
    // Three units without a closing zero; the query must still end the text after "abc".
    Store(cu, sub, L"unterminated", REG_SZ, L"abc", 3 * sizeof(wchar_t));
    // Calls Store directly because a std::wstring made from this literal would stop at the first
    // zero. All four units are stored, and the query gives only the "a".
    Store(cu, sub, L"innerNul", REG_SZ, L"a\0b", 4 * sizeof(wchar_t));
    const DWORD all = 0xFFFFFFFF;
    const DWORD seven = 7;
    Store(cu, sub, L"dwordMax", REG_DWORD, &all, sizeof all);
    Store(cu, sub, L"dword", REG_DWORD, &seven, sizeof seven);
    Store(cu, sub, L"binary", REG_BINARY, "\x01\x02", 2);
    // The fifth unit is the literal's own closing zero, which ends the list after the two
    // zero-ended strings.
    Store(cu, sub, L"multi", REG_MULTI_SZ, L"a\0b\0", 5 * sizeof(wchar_t));
  }
};

TEST_P(RegQueryTest, GivesTextsAndNumbersAndNilForEverythingElse) {
  StoreEveryKind();
  EXPECT_EQ(Call(std::string("Lua_RegQuery('HKCU', sub, ") + GetParam().name + ")"), Utf8ToWide(GetParam().shown));
  // A missing value or a type that gives nil leaves no debug line, unlike the unknown root name
  // above.
  EXPECT_TRUE(recorder.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, RegQueryTest,
    ::testing::Values(QueryCase{"''", "\"default\""}, QueryCase{"nil", "\"default\""},
                      QueryCase{"'sz'", "\"text\""}, QueryCase{"'emptySz'", "\"\""},
                      QueryCase{"'expand'", "\"%PATH%\\x\""},  // not expanded
                      QueryCase{"'unterminated'", "\"abc\""}, QueryCase{"'innerNul'", "\"a\""},
                      QueryCase{"'dwordMax'", "4294967295"}, QueryCase{"'dword'", "7"},
                      QueryCase{"'binary'", "nil"}, QueryCase{"'multi'", "nil"}, QueryCase{"'missing'", "nil"}));

TEST_F(RegistryFunctionsTest, RegQueryOfAMissingKeyIsNil) {
  EXPECT_EQ(Call("Lua_RegQuery('HKCU', sub .. '\\\\missing', '')"), L"nil");
}

// --- Lua_RegDel -----------------------------------------------------------

TEST_F(RegistryFunctionsTest, TwoArgumentsDeleteTheSubkeyWithEverythingBelowIt) {
  // Values and subkeys on several levels make the deletion recursive, as Windows won't delete a
  // key that still has subkeys. The sibling key shows that only the named branch goes.
  StoreText(HKEY_CURRENT_USER, sub + L"\\gone\\a\\deep", L"v", L"x");
  StoreText(HKEY_CURRENT_USER, sub + L"\\gone\\b", L"v", L"x");
  StoreText(HKEY_CURRENT_USER, sub + L"\\gone", L"v", L"x");
  StoreText(HKEY_CURRENT_USER, sub + L"\\stays", L"v", L"x");
  EXPECT_EQ(Call("Lua_RegDel('HKCU', sub .. '\\\\gone')"), L"true");
  EXPECT_TRUE(RegKeyAbsent(HKEY_CURRENT_USER, sub + L"\\gone"));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, sub + L"\\stays"));
  EXPECT_TRUE(recorder.Lines().empty());
}

TEST_F(RegistryFunctionsTest, DeletingAMissingSubkeyTellsTheErrorCode) {
  EXPECT_EQ(Call("Lua_RegDel('HKCU', sub .. '\\\\missing')"), L"true");
  // 2 is ERROR_FILE_NOT_FOUND. The call returns true all the same, so this line is the only sign
  // of the failure, and it has no line break at its end.
  EXPECT_EQ(recorder.Lines(), Lines{L"qv DeleteSubKey " + sub + L"\\missing failed, errcode: 2"});
}

// An empty subkey opens the root itself; walking it would empty the whole
// root before the last step fails.
TEST_F(RegistryFunctionsTest, AnEmptySubkeyNeverEmptiesTheRoot) {
  StoreText(HKEY_CURRENT_USER, sub, L"v", L"x");
  EXPECT_EQ(Call("Lua_RegDel('HKCU', ''), Lua_RegDel('HKCU', nil), Lua_RegDel('HKCU', '\\\\')"), L"true, true, true");
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, sub));
  // 87 is ERROR_INVALID_PARAMETER. A nil subkey appears as an empty name, so the first two lines
  // are equal.
  EXPECT_EQ(recorder.Lines(), (Lines{L"qv DeleteSubKey  failed, errcode: 87", L"qv DeleteSubKey  failed, errcode: 87",
                                     L"qv DeleteSubKey \\ failed, errcode: 87"}));
}

struct ValueDeleteCase {
  // Starts with a comma, like the overwrite flag.
  const char* arguments;  // after root and subkey
  const wchar_t* deleted;
  const wchar_t* lineName;
};

class RegDelValueTest : public RegistryFunctionsTest, public ::testing::WithParamInterface<ValueDeleteCase> {};

// Two arguments delete a key, three or four a single value. The nil case matters most: taken for a
// two-argument call, it would remove the whole key instead of the default value.
TEST_P(RegDelValueTest, OtherArgumentCountsDeleteOneValue) {
  for (const wchar_t* name : {L"", L"a", L"b"}) StoreText(HKEY_CURRENT_USER, sub, name, L"x");
  EXPECT_EQ(Call(std::string("Lua_RegDel('HKCU', sub") + GetParam().arguments + ")"), L"true");
  for (const wchar_t* name : {L"", L"a", L"b"}) {
    // Wrapping one side in std::wstring compares the characters, not the pointers. With "a"
    // deleted, the default value and "b" must still be present.
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, sub, name).present, std::wstring(name) != GetParam().deleted) << name;
  }
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, sub));
  // This line appears although the deletion succeeded.
  EXPECT_EQ(recorder.Lines(), Lines{L"qv Delete Value HKCU, " + sub + L", " + GetParam().lineName});
}

INSTANTIATE_TEST_SUITE_P(Arguments, RegDelValueTest,
                         ::testing::Values(ValueDeleteCase{", 'a'", L"a", L"a"},
                                           ValueDeleteCase{", ''", L"", L""},     // the default value
                                           ValueDeleteCase{", nil", L"", L""},    // three arguments all the same
                                           ValueDeleteCase{", 'b', 'x'", L"b", L"b"}));

TEST_F(RegistryFunctionsTest, DeletingAValueOfAMissingKeySaysNothing) {
  // Returns true and stays silent, whereas deleting a missing subkey leaves a line with its code.
  EXPECT_EQ(Call("Lua_RegDel('HKCU', sub .. '\\\\missing', 'v')"), L"true");
  EXPECT_TRUE(recorder.Lines().empty());
}

}  // namespace
}  // namespace klp::test
