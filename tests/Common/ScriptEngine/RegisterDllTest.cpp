// Lua_RegSvr32 calls a library's own registration entry in this process;
// Lua_RegistDll leaves it to regsvr32. The fixture library records its
// registration in HKCU (fixtures/ComServerFixture.cpp).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DebugOutputRecorder.h"
#include "RegistryRead.h"
#include "ScriptRun.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

using Lines = std::vector<std::wstring>;

// The tests read this key and do not write it; the fixture library changes it. It is shared by the
// tests here, so each one that registers must also unregister before it ends.
constexpr wchar_t kFixtureKey[] = L"Software\\KLPTest\\ComServerFixture";

// The + 1 keeps the backslash, so the name can be appended directly. The fixture libraries have to
// lie beside the test program.
std::wstring NextToThisProgram(const wchar_t* name) {
  wchar_t own[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  const std::wstring path = own;
  return path.substr(0, path.rfind(L'\\') + 1) + name;
}

std::wstring ComFixture() { return NextToThisProgram(L"klp_com_fixture.dll"); }

// The library path the fixture registered, or empty.
std::wstring Registered() { return ReadRegString(HKEY_CURRENT_USER, kFixtureKey, L"Registered").value_or(L""); }

// Polls for up to 15 seconds, 150 times 100 ms, because regsvr32 works on after Lua_RegistDll has
// returned. Waiting for an empty text succeeds at once when nothing is registered yet, so it
// proves an unregistration only after a wait for the path.
bool WaitForRegistered(const std::wstring& expected) {
  for (int i = 0; i < 150; ++i) {
    if (Registered() == expected) return true;
    Sleep(100);
  }
  return false;
}

// The exact debug line for a missing file, wording included; the comparisons are for equality.
std::wstring NotExists(const wchar_t* function, const std::wstring& path) {
  return L"qv Fun:" + std::wstring(function) + L", Description:" + path + L" it's not exists!\r\n";
}

// GetModuleHandleW does not raise the load count, so asking does not itself keep the library
// loaded.
bool IsLoaded(const std::wstring& library) { return GetModuleHandleW(library.c_str()) != nullptr; }

TEST(RegSvr32Test, CallsTheLibrarysEntryAndFreesIt) {
  const std::wstring library = ComFixture();
  // A registration left by an earlier, broken run would make the first step pass for nothing, so
  // the test stops instead.
  ASSERT_EQ(Registered(), L"");
  // The steps build on each other and must keep their order: registering twice is fine, the first
  // unregistration works, and the second fails because the first removed the entry. They end with
  // nothing registered, as they began.
  const struct {
    const char* call;
    bool result;
    std::wstring registered;
  } steps[] = {
      {"Lua_RegSvr32(library, true)", true, library},
      {"Lua_RegSvr32(library, 1)", true, library},
      {"Lua_RegSvr32(library, false)", true, L""},
      // The library's own failure: there is nothing left to unregister.
      {"Lua_RegSvr32(library, false)", false, L""},
      {"Lua_RegSvr32(library)", false, L""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.call);
    DebugOutputRecorder recorder;
    EXPECT_EQ(RunForBoolean(std::string("return ") + step.call, {{"library", library}}), step.result);
    EXPECT_EQ(Registered(), step.registered);
    // Holds for the failing steps too: a failure inside the library shows in the return value, not
    // in the debug output.
    EXPECT_TRUE(recorder.Lines().empty());
    // The library must be freed after each call, whether its entry succeeded or failed.
    EXPECT_FALSE(IsLoaded(library));
  }
}

TEST(RegSvr32Test, MissingUnloadableAndEntrylessLibrariesAreFalse) {
  TempDir dir;
  const std::wstring missing = dir / L"missing.dll";
  const std::wstring notLibrary = dir / L"text.dll";
  // The file exists, so it gets past the check for a missing library and fails at loading instead.
  WriteFile(notLibrary, "no library");
  SetLastError(0);
  // Loads the file here to learn the error code Windows gives for it, instead of fixing a number
  // in the test. The code is read right after, before another call can replace it.
  ASSERT_EQ(LoadLibraryW(notLibrary.c_str()), nullptr);
  const std::wstring loadError = std::to_wstring(GetLastError());
  // A real library without DllRegisterServer.
  const std::wstring entryless = NextToThisProgram(L"klp_version_fixture.dll");

  {
    // Each case has a recorder in its own block, so its lines do not mix with those of the next.
    DebugOutputRecorder recorder;
    EXPECT_FALSE(RunForBoolean("return Lua_RegSvr32(library, true)", {{"library", missing}}));
    EXPECT_EQ(recorder.Lines(), Lines{NotExists(L"Lua_RegSvr32", missing)});
  }
  {
    DebugOutputRecorder recorder;
    EXPECT_FALSE(RunForBoolean("return Lua_RegSvr32(library, true)", {{"library", notLibrary}}));
    const Lines lines = recorder.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"qv Fun:Lua_RegSvr32, Description: LoadLibrary " + notLibrary + L" Failed!\r\n");
    EXPECT_EQ(lines[1], L"qv qv file:installer/src/Common/ScriptEngine/LuaRegisterFunctions.cpp\r\n");
    EXPECT_EQ(lines[2].rfind(L"qv qv line:", 0), 0u);
    EXPECT_EQ(lines[3], L"qv qv err:" + loadError + L"\r\n");
  }
  {
    DebugOutputRecorder recorder;
    EXPECT_FALSE(RunForBoolean("return Lua_RegSvr32(library, true)", {{"library", entryless}}));
    EXPECT_TRUE(recorder.Lines().empty());
    // The load worked and only the entry was not found, so this path has a library to free as
    // well.
    EXPECT_FALSE(IsLoaded(entryless));
  }
}

// The library sits in a folder with a blank in its name: only a quoted path
// reaches regsvr32 whole.
TEST(RegistDllTest, StartsRegsvr32WithTheSwitchesAndTheQuotedPath) {
  TempDir dir;
  // CopyFileW does not create folders, so this has to come first.
  CreateDirectoryW((dir / L"with blank").c_str(), nullptr);
  const std::wstring library = dir / L"with blank\\com fixture.dll";
  ASSERT_TRUE(CopyFileW(ComFixture().c_str(), library.c_str(), FALSE));
  DebugOutputRecorder recorder;

  // With /s regsvr32 shows no message box, which would otherwise wait for a user; /u unregisters.
  EXPECT_TRUE(RunForBoolean("return Lua_RegistDll(library, '/s')", {{"library", library}}));
  // Besides proving the registration, this keeps the two regsvr32 runs apart: the second starts
  // after the first has written its entry. The expected path is that of the copy, so the fixture
  // beside the test program cannot satisfy it.
  EXPECT_TRUE(WaitForRegistered(library)) << "registered: " << testing::PrintToString(Registered());
  EXPECT_TRUE(RunForBoolean("return Lua_RegistDll(library, '/u /s')", {{"library", library}}));
  EXPECT_TRUE(WaitForRegistered(L"")) << "registered: " << testing::PrintToString(Registered());
  EXPECT_TRUE(recorder.Lines().empty());
}

// True means that regsvr32 was started, not that the registration worked. A caller that needs to
// know must look for the result itself.
TEST(RegistDllTest, TrueOnceStartedFalseForAMissingLibrary) {
  TempDir dir;
  const std::wstring notLibrary = dir / L"text.dll";
  WriteFile(notLibrary, "no library");
  const std::wstring missing = dir / L"missing.dll";
  DebugOutputRecorder recorder;
  // regsvr32 fails on it later; it was started.
  EXPECT_TRUE(RunForBoolean("return Lua_RegistDll(library, '/s')", {{"library", notLibrary}}));
  EXPECT_FALSE(RunForBoolean("return Lua_RegistDll(library, '/s')", {{"library", missing}}));
  // One recorder covers both calls, so the single line also shows that the first call reported
  // nothing.
  EXPECT_EQ(recorder.Lines(), Lines{NotExists(L"Lua_RegistDll", missing)});
}

}  // namespace
}  // namespace klp::test
