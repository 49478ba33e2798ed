// Lua_ExtractResource on this program's own resources (ExtractResources.rc.in):
// the packer's scrambled payload as "_7Z" APP.7Z and 7, and a plain sample as
// "LUA" SAMPLE.BIN. Also the payload read as an archive without writing the
// loaded resource, from the program's file or from the image.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ArchiveExtraction.h"
#include "DebugOutputRecorder.h"
#include "ExtractFixtures.h"
#include "ExtractStatus.h"
#include "FileByteSource.h"
#include "FileTree.h"
#include "ImageFileRange.h"
#include "ModulePath.h"
#include "PayloadScramble.h"
#include "ScriptRun.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

using Lines = std::vector<std::wstring>;

std::string Scrambled() { return ReadFile(ExtractFixture(L"resources\\payload.scrambled")); }
std::string Unscrambled() { return ReadFile(FixtureArchive(L"Payload")); }

// The payload resource as this process has it loaded: the bytes in the
// image, and a copy of them.
std::string_view LoadedImage() {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, L"APP.7Z", L"_7Z");
  if (!found) return {};
  return {static_cast<const char*>(LockResource(LoadResource(self, found))), SizeofResource(self, found)};
}
std::string LoadedPayload() { return std::string(LoadedImage()); }

class ExtractResourceTest : public ::testing::Test {
 protected:
  TempDir dir;
  DebugOutputRecorder recorder;
};

TEST_F(ExtractResourceTest, WritesTheResourceOnlyThePayloadTypeUnscrambled) {
  const struct {
    const char* type;
    const char* name;
    std::string expected;
  } cases[] = {
      {"'_7Z'", "'APP.7Z'", Unscrambled()},
      {"'_7Z'", "'app.7z'", Unscrambled()},
      {"'_7Z'", "7", Unscrambled()},
      {"'_7Z'", "'7'", Unscrambled()},
      // The system finds the type without regard to case; the unscrambling
      // goes by the exact text.
      {"'_7z'", "'APP.7Z'", Scrambled()},
      {"'LUA'", "'SAMPLE.BIN'", ReadFile(ExtractFixture(L"resources\\sample.bin"))},
  };
  ASSERT_EQ(Unscrambled().substr(0, 6), std::string("7z\xBC\xAF\x27\x1C", 6));
  // The stored head of that signature, as tools/payloadscramble.py's test
  // holds it too: the packer and this reader agree on one scramble.
  ASSERT_EQ(Scrambled().substr(0, 6), std::string("\x57\xE3\x2A\x10\xE6\x16", 6));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + ", " + c.name);
    const std::wstring file = dir / L"out.bin";
    EXPECT_TRUE(RunForBoolean(std::string("return Lua_ExtractResource(") + c.type + ", " + c.name + ", file)",
                              {{"file", file}}));
    EXPECT_TRUE(ReadFile(file) == c.expected);
    EXPECT_TRUE(recorder.Lines().empty());
  }
}

TEST_F(ExtractResourceTest, FailuresWriteNothing) {
  const std::wstring file = dir / L"out.bin";
  const std::wstring inMissingFolder = dir / L"missing\\out.bin";
  const struct {
    const char* call;
    std::wstring line;
  } cases[] = {
      {"Lua_ExtractResource('_7Z', 'NONE', file)", unpack::NotLoaded(L"Lua_ExtractResource")},
      {"Lua_ExtractResource('LUA', 'APP.7Z', file)", unpack::NotLoaded(L"Lua_ExtractResource")},
      {"Lua_ExtractResource('_7Z', 8, file)", unpack::NotLoaded(L"Lua_ExtractResource")},
      // Folders on the way are not created.
      {"Lua_ExtractResource('_7Z', 'APP.7Z', in_missing_folder)",
       L"qv Fun:Lua_ExtractResource ,CreateFileW " + inMissingFolder + L" failed!\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    recorder.Clear();
    EXPECT_FALSE(RunForBoolean(std::string("return ") + c.call, {{"file", file}, {"in_missing_folder", inMissingFolder}}));
    EXPECT_EQ(recorder.Lines(), Lines{c.line});
    EXPECT_TRUE(ReadTree(dir.path()).empty());
  }
}

// The scramble is undone in a copy: after the payload was written out and
// unpacked, the loaded resource still holds the stored bytes and unpacks again.
TEST_F(ExtractResourceTest, PayloadResourceIsNeverWritten) {
  const std::string stored = LoadedPayload();
  ASSERT_TRUE(stored == Scrambled());
  for (int use = 0; use < 2; ++use) {
    SCOPED_TRACE(use);
    TempDir unpacked;
    EXPECT_TRUE(RunForBoolean("return Lua_ExtractResource('_7Z', 'APP.7Z', file)", {{"file", dir / L"App.7z"}}));
    EXPECT_TRUE(RunForBoolean("return Lua_UnCompress7z('APP.7Z', destination)", {{"destination", unpacked.path()}}));
    ExpectSameTree(unpacked.path(), OracleTree(L"Payload"), true);
    EXPECT_TRUE(ReadFile(dir / L"App.7z") == Unscrambled());
    EXPECT_TRUE(LoadedPayload() == stored);
  }
}

// Reads of the unscrambled payload at and around the end of the private head
// give the archive's own bytes; past the head they come from the image itself.
TEST(UnscrambledPayloadTest, ReadsTheArchiveAcrossTheHead) {
  const std::string stored = Scrambled();
  const std::string archive = Unscrambled();
  ASSERT_EQ(stored.size(), archive.size());
  extract::MemoryByteSource image(stored.data(), stored.size());
  UnscrambledPayload payload(image);
  ASSERT_EQ(payload.Size(), archive.size());
  const size_t end = archive.size();
  const struct {
    size_t offset;
    size_t size;
  } reads[] = {{0, 6}, {0, 1}, {2, 3}, {5, 1}, {5, 2}, {3, 100}, {6, 10}, {0, end}, {end - 3, 10}, {end, 4}, {end + 9, 4}};
  for (const auto& r : reads) {
    SCOPED_TRACE(testing::Message() << "offset " << r.offset << " size " << r.size);
    std::string buffer(r.size, '\xCC');
    size_t read = 99;
    EXPECT_EQ(payload.ReadAt(r.offset, buffer.data(), r.size, &read), 0);
    const std::string expected = r.offset < end ? archive.substr(r.offset, r.size) : std::string();
    EXPECT_EQ(read, expected.size());
    EXPECT_TRUE(buffer.substr(0, read) == expected);

    // In place only where the image already holds the archive's bytes.
    const uint8_t* inPlace = payload.DataAt(r.offset);
    if (r.offset < UnscrambledPayload::kHeadSize || r.offset > end) {
      EXPECT_EQ(inPlace, nullptr);
    } else {
      EXPECT_EQ(reinterpret_cast<const char*>(inPlace), stored.data() + r.offset);
    }
  }
}

// The payload is read from the program's file where its section puts it; a
// range the file does not hold has no offset.
TEST(ImageFileRangeTest, FindsResourceBytesInTheProgramFile) {
  HMODULE self = GetModuleHandleW(nullptr);
  const std::string_view loaded = LoadedImage();
  ASSERT_FALSE(loaded.empty());
  const char* image = loaded.data();
  const auto offset = FileOffsetOfImageBytes(self, image, loaded.size());
  ASSERT_TRUE(offset.has_value());
  const std::string file = ReadFile(ModuleFilePath(self));
  ASSERT_GE(file.size(), *offset + loaded.size());
  EXPECT_TRUE(file.compare(*offset, loaded.size(), loaded) == 0);

  const auto* base = reinterpret_cast<const char*>(self);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const std::string heap(loaded);
  const struct {
    const char* what;
    HMODULE module;
    const void* data;
    size_t size;
  } outside[] = {
      {"a heap copy", self, heap.data(), heap.size()},
      {"the headers", self, base, 64},
      {"past the end of the image", self, base + nt->OptionalHeader.SizeOfImage, 1},
      {"a size that wraps", self, image, SIZE_MAX},
      {"no module", nullptr, image, 1},
  };
  for (const auto& c : outside) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(FileOffsetOfImageBytes(c.module, c.data, c.size).has_value());
  }
}

TEST(FileByteSourceTest, ReadsOnlyItsRangeOfTheFile) {
  TempDir dir;
  const std::wstring path = dir / L"range.bin";
  WriteFile(path, "0123456789");
  const struct {
    uint64_t start, size, readAt;
    size_t want;
    const char* expected;
    uint64_t sourceSize;
  } cases[] = {
      {2, 5, 0, 100, "23456", 5}, {2, 5, 3, 100, "56", 5}, {2, 5, 5, 1, "", 5},
      {7, 100, 0, 100, "789", 3}, {10, 4, 0, 4, "", 0},    {0, UINT64_MAX, 8, 9, "89", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "+" << c.size << " at " << c.readAt);
    FileByteSource source(path, c.start, c.size);
    ASSERT_TRUE(source.IsOpen());
    EXPECT_EQ(source.Size(), c.sourceSize);
    std::string buffer(c.want, '?');
    size_t read = 99;
    EXPECT_EQ(source.ReadAt(c.readAt, buffer.data(), c.want, &read), extract::kOk);
    EXPECT_EQ(buffer.substr(0, read), c.expected);
  }
}

// Stored bytes that are not in the program's file (here a heap copy) are
// decoded from memory, with the same result as the file; either way the
// digest the packer recorded must match every byte, and one that differs
// (or none) fails the extraction after it wrote what it decoded.
TEST_F(ExtractResourceTest, PayloadDecodesFromTheProgramFileOrFromMemoryAgainstItsDigest) {
  const std::string_view loaded = LoadedImage();
  const std::string copy(loaded);
  const std::string digest = ReadFile(ExtractFixture(L"resources\\payload.scrambled.sha256"));
  ASSERT_EQ(digest.size(), 32u);
  std::string otherDigest = digest;
  otherDigest[31] = static_cast<char>(otherDigest[31] ^ 1);
  const struct {
    const char* what;
    bool heap;
    const std::string* digest;
    int status;
  } cases[] = {
      {"loaded image", false, &digest, extract::kOk},
      {"heap copy", true, &digest, extract::kOk},
      {"loaded image, another digest", false, &otherDigest, extract::kErrorCrc},
      {"heap copy, another digest", true, &otherDigest, extract::kErrorCrc},
      {"loaded image, no digest", false, nullptr, extract::kErrorCrc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir unpacked;
    ExtractTarget target;
    target.destination = unpacked.path();
    const auto* expected = c.digest ? reinterpret_cast<const uint8_t*>(c.digest->data()) : nullptr;
    EXPECT_EQ(ExtractPayload(c.heap ? copy.data() : loaded.data(), loaded.size(), expected, target), c.status);
    ExpectSameTree(unpacked.path(), OracleTree(L"Payload"), true);
  }
}

}  // namespace
}  // namespace klp::test
