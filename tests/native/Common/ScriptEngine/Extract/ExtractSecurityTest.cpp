// Entry names that would put files outside the destination: the archive is
// refused with kErrorArchive before anything at all is created.
#include <gtest/gtest.h>

#include <filesystem>

#include "ExtractArchive.h"
#include "PosixFileSystem.h"
#include "RecordingFileSystem.h"
#include "SevenZipWriter.h"
#include "TreeCompare.h"

namespace klp::extract::test {
namespace {

// One entry name that has to be refused. isFolder decides whether the entry is written as a folder
// without content or as a file of 50 bytes.
struct HostileCase {
  const char16_t* name;
  bool isFolder;
};

// These cover parent references with either separator, rooted and server paths, drive prefixes
// with and without a slash, a colon behind a file name, and an empty path component. In
// "sub/../../evil.txt" the first ".." only cancels "sub"; the second one leaves the destination.
const HostileCase kHostile[] = {
    {u"../evil.txt", false},
    {u"sub/../../evil.txt", false},
    {u"..\\evil.txt", false},
    {u"../evil", true},
    {u"..", true},
    {u"/abs/evil.txt", false},
    {u"\\\\server\\share\\evil.txt", false},
    {u"C:evil.txt", false},
    {u"C:/evil.txt", false},
    {u"good.txt:hidden", false},
    {u"a//evil.txt", false},
};

// A good file, the hostile entry, another good file.
Bytes HostileArchive(const HostileCase& c) {
  // The hostile entry comes second, so an extractor that checked each name only on reaching it
  // would already have created first.txt.
  WriterEntry first{u"first.txt", false, TextBytes(100, 1), std::nullopt, std::nullopt};
  WriterEntry hostile{c.name, c.isFolder, c.isFolder ? Bytes() : TextBytes(50, 2), std::nullopt, std::nullopt};
  WriterEntry last{u"last.txt", false, TextBytes(100, 3), std::nullopt, std::nullopt};
  return Write7z({first, hostile, last});
}

TEST(ExtractSecurity, HostileNamesTouchNothing) {
  for (const auto& c : kHostile) {
    const Bytes archive = HostileArchive(c);
    MemoryByteSource source(archive.data(), archive.size());
    RecordingFileSystem fs;
    EXPECT_EQ(ExtractArchive(source, u"D", fs, ExtractOptions()), kErrorArchive) << ToUtf8(c.name);
    // The streamed operands are evaluated only when the expectation fails, so front() is not
    // called on an empty log.
    EXPECT_TRUE(fs.log.empty()) << ToUtf8(c.name) << ": " << fs.log.front();
  }
}

TEST(ExtractSecurity, NothingLandsOnDiskNextToTheDestination) {
  for (const auto& c : kHostile) {
    TempDir sandbox;
    // dest/sub has to exist for "sub/../../evil.txt" to resolve on POSIX; it would then land
    // beside dest, which the snapshot of the whole sandbox would count.
    MakeDirs(sandbox / "dest/sub");
    const Bytes archive = HostileArchive(c);
    MemoryByteSource source(archive.data(), archive.size());
    PosixFileSystem fs;
    EXPECT_EQ(ExtractArchive(source, ToUtf16(sandbox / "dest"), fs, ExtractOptions()), kErrorArchive)
        << ToUtf8(c.name);
    EXPECT_EQ(SnapshotTree(sandbox.path()).size(), 2u) << ToUtf8(c.name);  // dest and dest/sub
  }
}

TEST(ExtractSecurity, ToolMadeArchiveWithParentReferencesIsRefused) {
  TempDir sandbox;
  MakeDirs(sandbox / "dest");
  WriteAll(sandbox / "outside.txt", TextBytes(10, 1));
  // Full paths as given (-spf) keep the "../" of a relative path.
  const std::string relative =
      std::filesystem::relative(sandbox / "outside.txt", std::filesystem::current_path()).string();
  // Without a leading "../" the archive would hold no parent reference and the test would prove
  // nothing.
  ASSERT_EQ(relative.rfind("../", 0), 0u);
  ASSERT_EQ(Run7z({"a", "-spf", sandbox / "hostile.7z", relative}), 0);
  // With the original gone, a file found here after the extraction could only have come from the
  // archive.
  std::filesystem::remove(sandbox / "outside.txt");

  const Bytes archive = ReadAll(sandbox / "hostile.7z");
  MemoryByteSource source(archive.data(), archive.size());
  PosixFileSystem fs;
  EXPECT_EQ(ExtractArchive(source, ToUtf16(sandbox / "dest"), fs, ExtractOptions()), kErrorArchive);
  EXPECT_FALSE(std::filesystem::exists(sandbox / "outside.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(sandbox / "dest"));
}

}  // namespace
}  // namespace klp::extract::test
