// The payload as a user's run meets it: packed by the installer packer
// (scrambled head, BCJ2 over LZMA2), unpacked twice by the install script in
// one run, then written out as a standard archive beside a script resource
// (scripts/payload.lua).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "FileTree.h"
#include "KLPScriptEngine.h"
#include "ScriptRun.h"
#include "TestInstallers.h"
#include "TestPaths.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

const std::string kSignature("7z\xBC\xAF\x27\x1C", 6);

std::wstring Installer() { return BuildDir() + L"\\test-installers\\payload.exe"; }

TEST(PayloadTest, UnpackedTwiceInOneRunAndWrittenOut) {
  TempDir out;
  const std::wstring first = out / L"first";
  const std::wstring second = out / L"second";
  CreateDirectoryW(first.c_str(), nullptr);
  CreateDirectoryW(second.c_str(), nullptr);
  // The script's paths are "%KLP_TEST_OUT%\...": the installer inherits this.
  ASSERT_TRUE(SetEnvironmentVariableW(L"KLP_TEST_OUT", out.path().c_str()));

  ExpectRunWithoutBox(L"payload", Qv({L"config loaded", L"install loaded",
                                      L"UnCompress App.7z to " + first + L" .\r\n", L"UnCompress successful.\r\n",
                                      L"true", L"UnCompress App.7z to " + second + L" .\r\n",
                                      L"UnCompress successful.\r\n", L"true", L"true", L"true"}));

  const std::wstring payload = SourceDir() + L"\\tests\\e2e\\unpack_payload";
  ExpectSameTree(first, payload, false);
  ExpectSameTree(second, payload, false);

  // The payload file is the stored resource with a standard 7z head, and it
  // unpacks from the file to the same tree.
  const std::string stored = ProgramResource(Installer(), L"_7Z", L"APP.7Z");
  const std::string written = ReadFile(out / L"App.7z");
  ASSERT_FALSE(stored.empty());
  EXPECT_NE(stored.substr(0, 6), kSignature);
  EXPECT_EQ(written.substr(0, 6), kSignature);
  EXPECT_EQ(written.size(), stored.size());
  EXPECT_TRUE(written.substr(6) == stored.substr(6));
  const std::wstring third = out / L"third";
  CreateDirectoryW(third.c_str(), nullptr);
  KLPScriptEngine::Instance().SetGlobalString("archive", out / L"App.7z");
  KLPScriptEngine::Instance().SetGlobalString("destination", third);
  EXPECT_EQ(Call("Lua_UnCompress7z(archive, destination, true)"), L"true");
  ExpectSameTree(third, payload, false);

  // Any other type is written as stored.
  const std::string script = ProgramResource(Installer(), L"LUA", L"GLOBAL_VAR.LUAC");
  ASSERT_FALSE(script.empty());
  EXPECT_TRUE(ReadFile(out / L"GLOBAL_VAR.LUAC") == script);
}

}  // namespace
}  // namespace klp::test
