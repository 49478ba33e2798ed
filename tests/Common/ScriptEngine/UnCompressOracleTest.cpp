// One tree packed by 7zz with each method, filter and block layout the
// payload may use (empty files and folders, non-ASCII names, read-only files,
// times to the 100 ns), unpacked by Lua_UnCompress7z here and by 7zz on
// Linux: both trees must hold the same names and bytes, and the files the
// same attributes and last-write times.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "DebugOutputRecorder.h"
#include "ExtractFixtures.h"
#include "FileTree.h"
#include "ScriptRun.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

using Lines = std::vector<std::wstring>;

class UnCompressOracleTest : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  TempDir dir;
  DebugOutputRecorder recorder;
};

TEST_P(UnCompressOracleTest, FileUnpacksAsTheToolUnpacksIt) {
  const std::wstring archive = FixtureArchive(GetParam());
  const std::wstring destination = dir.path();
  EXPECT_TRUE(RunForBoolean("return Lua_UnCompress7z(archive, destination, true)",
                            {{"archive", archive}, {"destination", destination}}));
  EXPECT_EQ(recorder.Lines(), (Lines{unpack::Starting(archive, destination), unpack::Succeeded()}));
  ExpectSameTree(destination, OracleTree(GetParam()), true);
}

// Payload: the installer packer's own coders (BCJ2 over LZMA2 and LZMA).
INSTANTIATE_TEST_SUITE_P(Layouts, UnCompressOracleTest,
                         ::testing::Values(L"Lzma", L"Lzma2", L"Copy", L"Bcj", L"Bcj2", L"Arm", L"SolidBlocks",
                                           L"NonSolid", L"Payload"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                           return std::string(info.param, info.param + wcslen(info.param));
                         });

// This program carries the packer's scrambled payload as "_7Z" resources
// APP.7Z and 7 (ExtractResources.rc.in). Each call unpacks it again in the
// same run, so a use that left the resource changed would fail the next one.
TEST(UnCompressResourceTest, PayloadResourceUnpacksAsTheToolUnpacksItEveryTime) {
  const struct {
    const char* source;
    bool namedLine;  // a text name is traced, an identifier is not
  } cases[] = {
      {"'APP.7Z'", true},
      {"'App.7z'", true},  // resource names are compared without case
      {"7", false},
      {"'7'", false},  // a text that reads as a number is an identifier
      {"'App.7z'", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    TempDir dir;
    DebugOutputRecorder recorder;
    EXPECT_TRUE(RunForBoolean(std::string("return Lua_UnCompress7z(") + c.source + ", destination)",
                              {{"destination", dir.path()}}));
    Lines expected = {unpack::Succeeded()};
    if (c.namedLine) {
      const std::wstring name(c.source + 1, c.source + strlen(c.source) - 1);  // without its quotes
      expected.insert(expected.begin(), unpack::Starting(name, dir.path()));
    }
    EXPECT_EQ(recorder.Lines(), expected);
    ExpectSameTree(dir.path(), OracleTree(L"Payload"), true);
  }
}

}  // namespace
}  // namespace klp::test
