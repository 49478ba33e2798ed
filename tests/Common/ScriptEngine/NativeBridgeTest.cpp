// GLibTab, DllManager and bound exports, against system libraries and the
// bridge_probe library built with the tests (its exports return what arrived).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "DebugOutputRecorder.h"
#include "KLPScriptEngine.h"
#include "NativeCall.h"
#include "ScriptRun.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp {
namespace {

using test::Eval;

// Picks the expected values where the width of a machine word shows in the result.
constexpr bool k64Bit = sizeof(void*) == 8;

std::wstring ProbePath() { return test::FixturePath(L"bridge_probe.dll"); }

class NativeBridgeTest : public ::testing::Test {
 protected:
  // Loads the probe library into the Lua global that the prelude of ExpectAll relies on. A fatal
  // failure here keeps the test body from running, and checking for the file first names the
  // missing path instead of reporting a bare nil.
  void SetUp() override {
    ASSERT_TRUE(test::Exists(ProbePath())) << WideToUtf8(ProbePath());
    KLPScriptEngine::Instance().SetGlobalString("probe_path", ProbePath());
    ASSERT_EQ(Eval("probe = GLibTab[probe_path] return kind(probe)"), "DllManager");
  }

  // Every chunk runs after a prelude of short names for probe exports.
  static void ExpectAll(std::initializer_list<test::EvalCase> cases) {
    // Get returns a second value after the function, and the parentheses in T drop it. R binds
    // ProbeRegister with the given result type, and echo returns its first argument as an int.
    test::ExpectAll(cases,
                    "local function T(name, ...) return (probe:Get(name, ...)) end "
                    "local function R(...) return T('ProbeRegister', ...) end "
                    "local echo = T('ProbeEcho', 'int') ");
  }
};

TEST_F(NativeBridgeTest, GLibTabKeepsOneModuleValuePerKeyAsWritten) {
  // Lua keys are case-sensitive and Windows library names are not: the two spellings give separate
  // values with the same block contents. A failed load stores nothing in the table.
  ExpectAll({
      {"local a = GLibTab.kernel32 return kind(a), rawequal(a, GLibTab.kernel32), "
       "rawequal(a, rawget(GLibTab, 'kernel32'))",
       "DllManager|true|true"},
      {"local a, b = GLibTab.kernel32, GLibTab.Kernel32 return rawequal(a, b), blockhex(a) == blockhex(b)",
       "false|true"},
      {"return GLibTab.no_such_library_q7, GLibTab.no_such_library_q7, rawget(GLibTab, 'no_such_library_q7')",
       "nil|nil|nil"},
      {"return GLibTab[true], GLibTab[{}]", "nil|nil"},
  });
}

TEST_F(NativeBridgeTest, GLibTabTriesAgainAfterALibraryFailedToLoad) {
  test::TempDir dir;
  const std::wstring late = dir / L"late_probe.dll";
  KLPScriptEngine::Instance().SetGlobalString("late_path", late);
  // The lookup has to fail before the file is copied; a remembered failure would make the second
  // lookup return nil too.
  EXPECT_EQ(Eval("return GLibTab[late_path]"), "nil");
  ASSERT_TRUE(CopyFileW(ProbePath().c_str(), late.c_str(), FALSE));
  EXPECT_EQ(Eval("return kind(GLibTab[late_path])"), "DllManager");
  // Windows can't delete a library that is still loaded, so it is released before the temporary
  // folder goes. Clearing the key keeps the released module from being found again.
  Eval("GLibTab[late_path]:UnLoad() GLibTab[late_path] = nil");
}

TEST_F(NativeBridgeTest, LoadGivesAModuleOutsideGLibTab) {
  // A failed Load returns nil and the Windows code, here 126, ERROR_MOD_NOT_FOUND. With several
  // names, one that fails is passed over for the next.
  ExpectAll({
      {"local m = DllManager.Load('kernel32') return kind(m), rawequal(m, GLibTab.kernel32)", "DllManager|false"},
      {"return DllManager.Load('no_such_library_q7')", "nil|126"},
      {"return kind(DllManager.Load('no_such_library_q7', 'kernel32'))", "DllManager"},
  });
}

TEST_F(NativeBridgeTest, GetRefusesNonModulesAndMissingExports) {
  test::DebugOutputRecorder recorder;
  // Called with a dot, so the first argument can be something other than a module: nil and a
  // RawBuffer are refused alike.
  ExpectAll({{"return GLibTab.kernel32.Get(nil, 'Sleep')", "nil|hModule is nil"},
             {"return probe.Get(RawBuffer.New(8), 'ProbeEcho')", "nil|hModule is nil"}});
  EXPECT_TRUE(recorder.Contains(L"qv if (nullptr == phMod)"));
  // Without this the next check could be met by a line from the calls above.
  recorder.Clear();
  ExpectAll({{"return probe:Get('NoSuchExport')", "nil|127"}});
  EXPECT_TRUE(recorder.Contains(L"if (nullptr == pfn)"));
}

TEST_F(NativeBridgeTest, GetTakesResultTypeAndFlagFromTheLastArguments) {
  // A bound function returns its converted result and then the last-error code, so f(1234) without
  // a type gives nil and 1234. The parentheses around most calls keep the first value only. Of
  // several type names the last one counts: 'uint', 'int', nil reads -1 as int, not as 4294967295.
  ExpectAll({
      {"local f, z = probe:Get('ProbeSetLastError') return type(f), z, f(1234)", "function|0|nil|1234"},
      {"return (T('ProbeEcho')(-1))", "nil"},
      {"return (T('ProbeEcho', 'uint')(-1))", "4294967295"},
      {"return (T('ProbeEcho', 'int', true)(-1))", "-1"},
      {"return (T('ProbeEcho', 'uint', 'int', nil)(-1))", "-1"},
      {"return (T('ProbeEcho', 'int', 'uint', 'bool', false)(-1))", "true"},
      {"return (T('ProbeCdeclSum', 'int', true)(1, 2, 3))", "6"},
  });
}

TEST_F(NativeBridgeTest, ArgumentsBecomeWordsInOrder) {
  // A number outside the signed 32-bit range becomes -2147483648, whichever side it leaves on.
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4. The six-argument calls check
  // that words past the fourth arrive in place, since the 64-bit Windows convention passes those
  // on the stack.
  ExpectAll({
      {"return (echo(2147483648)), (echo(-2147483649)), (echo(4294967295)), (echo(2.5)), (echo(3.5)), "
       "(echo(-2.5)), (echo(-1))",
       "-2147483648|-2147483648|-2147483648|2|4|-2|-1"},
      {"return (echo(true)), (echo(false)), (echo(nil))", "1|0|0"},
      {"local rec, at = T('ProbeRecord', 'int'), T('ProbeRecorded', 'int') rec(1, 2, 3, 4, 5, 6) "
       "return (at(0)), (at(3)), (at(4)), (at(5))",
       "1|4|5|6"},
      {"local rec, at, atp = T('ProbeRecord', 'int'), T('ProbeRecorded', 'int'), T('ProbeRecorded', 'ptr') "
       "local b = RawBuffer.New(8) local p = b:OffsetGetAsPointer(4) rec(nil, true, b, p, 'x', -7) "
       "return addressof(atp(2)) == addressof(b), addressof(atp(3)) == addressof(p), (at(0)), (at(1)), (at(5))",
       "true|true|0|1|-7"},
      // A plain string passes its UTF-8 bytes; a WString given to an A export
      // shows its first UTF-16 unit as one byte and a zero.
      {"local len = T('ProbeTextBytes', 'int') return (len('青禾')), (len(AString.New(nil, 'abc'))), "
       "(len(WString.New(nil, 'ab')))",
       "6|3|1"},
  });
  // Numbers are widened with their sign: -1 fills the upper half with ones, 1 leaves it zero, and
  // 2147483648 has already become negative. A 32-bit word has no upper half.
  const char* upper = k64Bit ? "4294967295|0|4294967295" : "0|0|0";
  ExpectAll({{"local up = T('ProbeUpperHalf', 'uint') return (up(-1)), (up(1)), (up(2147483648))", upper}});
}

TEST_F(NativeBridgeTest, ResultTypesConvertTheReturnRegister) {
  // The second argument of ProbeRegister is the low half of the result. Type names are
  // case-sensitive, and an unknown one gives nil just like 'void'. A null text pointer becomes an
  // empty string, while a null 'ptr' stays a userdata with address 0.
  ExpectAll({
      {"return (R('int')(0, -1)), (R('uint')(0, -1)), (R('bool')(0, 2)), (R('bool')(0, 0))",
       "-1|4294967295|true|false"},
      {"return (R('void')(0, 1)), (R(nil)(0, 1)), (R('INT')(0, 1)), (R(5)(0, 1))", "nil|nil|nil|nil"},
      {"return (T('ProbeAnsiText', 'astr')()), (T('ProbeWideText', 'wstr')()), (T('ProbeNull', 'astr')()), "
       "(T('ProbeNull', 'wstr')())",
       "probe|探针||"},
      {"local p = T('ProbeNull', 'ptr')() return type(p), addressof(p)", "userdata|0"},
      {"local p = RawBuffer.New(8):OffsetGetAsPointer(4) return rawequal(T('ProbeIdentity', 'ptr')(p), p)",
       "true"},
      {"return T('ProbeSetLastError', 'int')(5)", "5|5"},
      {"return T('ProbeSetLastError', 'int')(-1)", "-1|4294967295"},
  });
  if (k64Bit) {
    // Integer types read the low half of RAX; addresses use all of it.
    ExpectAll({{"return (R('int')(1, 7)), (R('bool')(1, 0)), (R('uint')(-1, 5)), addressof(R('ptr')(1, 0))",
                "7|false|5|4294967296"}});
  }
}

TEST_F(NativeBridgeTest, ExportsFillBlocksPassedByAddress) {
  wchar_t systemDir[MAX_PATH] = L"";
  const UINT length = GetSystemDirectoryW(systemDir, MAX_PATH);
  // The count returned leaves out the closing zero, so it equals the length from the direct call
  // above.
  EXPECT_EQ(Eval("local w = WString.New(260) local n = GLibTab.kernel32:Get('GetSystemDirectoryW', 'uint')(w, 260) "
                 "return n, tostring(w)"),
            std::to_string(length) + "|" + WideToUtf8(systemDir));

  test::TempDir dir;
  test::WriteFile(dir / L"present.txt", "x");
  KLPScriptEngine::Instance().SetGlobalString("present_path", dir / L"present.txt");
  KLPScriptEngine::Instance().SetGlobalString("missing_path", dir / L"missing.txt");
  EXPECT_EQ(Eval("local exists = GLibTab.Shlwapi:Get('PathFileExistsA', 'int') "
                 "return (exists(AString.New(nil, present_path))), (exists(AString.New(nil, missing_path)))"),
            "1|0");

  // The bytes 61 62 63 and the closing zero, read lowest byte first, are 0x00636261 = 6513249.
  ExpectAll({
      {"local b = RawBuffer.New(4) T('ProbeStoreBytes')(b, 'abc') return b:OffsetGetAsAString(0), "
       "b:OffsetGetAsUInt32(0)",
       "abc|6513249"},
      // Bytes from 0x80 on read back as U+FF80..U+FFFF.
      {"local s = AString.New(4) T('ProbeStoreBytes')(s, '\\127\\128\\255') return #s, s[0]:byte(), "
       "table.concat({s[1]:byte(1, -1)}, ','), table.concat({s[2]:byte(1, -1)}, ',')",
       "3|127|239,190,128|239,191,191"},
  });
}

TEST_F(NativeBridgeTest, UnsupportedArgumentsStopTheCallBeforeTheExportRuns) {
  // The last case counts calls inside the probe: a difference of 0 shows that the table is refused
  // before the export is entered, not afterwards. Calling through pcall leaves the message without
  // a position, because the direct caller is then no Lua code.
  ExpectAll({
      {"return pcall(echo, {})", "false|unknow argument type"},
      {"return pcall(echo, 1, print)", "false|unknow argument type"},
      {"return pcall(echo, coroutine.create(print))", "false|unknow argument type"},
      {"local calls = T('ProbeRecordCalls', 'int') local before = calls() "
       "local ok, message = pcall(T('ProbeRecord', 'int'), {}, 2, 3, 4, 5, 6) return ok, message, calls() - before",
       "false|unknow argument type|0"},
  });
  // Raised from script code, the message carries the caller's position like
  // any other script error.
  const std::string raised = Eval("return probe:Get('ProbeEcho', 'int')({})");
  // Only the end is compared, as the chunk name stands in front of it; the size check requires
  // that something does.
  const std::string tail = ":1: unknow argument type";
  EXPECT_TRUE(raised.size() > tail.size() && raised.compare(raised.size() - tail.size(), tail.size(), tail) == 0)
      << raised;

  // Builds "1, 2, ..." up to kMaxCallWords arguments. That many still pass and echo the first; a
  // single one more is refused with both counts in the message.
  std::string most = "1";
  for (int i = 2; i <= kMaxCallWords; ++i) most += ", " + std::to_string(i);
  EXPECT_EQ(Eval("return (probe:Get('ProbeEcho', 'int')(" + most + "))"), "1");
  EXPECT_EQ(Eval("return pcall(probe:Get('ProbeEcho', 'int'), " + most + ", 0)"),
            "false|too many arguments for a native call (" + std::to_string(kMaxCallWords + 1) + ", at most " +
                std::to_string(kMaxCallWords) + ")");
}

TEST_F(NativeBridgeTest, UnLoadGivesBackOneReference) {
  test::TempDir dir;
  const std::wstring copy = dir / L"unload_probe.dll";
  ASSERT_TRUE(CopyFileW(ProbePath().c_str(), copy.c_str(), FALSE));
  KLPScriptEngine::Instance().SetGlobalString("copy_path", copy);
  // Two references exist at this point, one from GLibTab and one from Load, and UnLoad returns
  // only the second. The test uses a copy because the fixture's own probe stays loaded and would
  // keep the handle alive.
  EXPECT_EQ(Eval("from_table = GLibTab[copy_path] return DllManager.Load(copy_path):UnLoad()"), "nil");
  EXPECT_NE(GetModuleHandleW(copy.c_str()), nullptr);  // GLibTab's reference remains
  // Releases the last reference, so the handle lookup below finds nothing. UnLoad on something
  // that is no module returns nil without raising an error.
  EXPECT_EQ(Eval("return from_table:UnLoad(), getmetatable(from_table).UnLoad(5)"), "nil|nil");
  EXPECT_EQ(GetModuleHandleW(copy.c_str()), nullptr);
  Eval("GLibTab[copy_path] = nil from_table = nil");
}

}  // namespace
}  // namespace klp
