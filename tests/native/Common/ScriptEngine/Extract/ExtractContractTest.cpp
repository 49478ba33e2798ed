// The order of file operations and callbacks, and what each failure of the
// file side does to the result: the behaviour install scripts rely on.
#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

#include "ExtractArchive.h"
#include "PosixFileSystem.h"
#include "RecordingFileSystem.h"
#include "SevenZipWriter.h"

namespace klp::extract::test {
namespace {

using Log = std::vector<std::string>;

// Leaves the time and attributes unset. A test that wants a "time" or "attrib" line in the log
// sets them on the returned entry before writing the archive.
WriterEntry File(const std::u16string& name, const std::string& text) {
  WriterEntry e;
  e.name = name;
  e.content.assign(text.begin(), text.end());
  return e;
}

WriterEntry Folder(const std::u16string& name) {
  WriterEntry e;
  e.name = name;
  e.isFolder = true;
  return e;
}

// Extracts into "D", logging the callbacks into the file system's log.
// `onError` answers with `errorAnswer` when set.
int Extract(const Bytes& archive, RecordingFileSystem& fs, std::optional<int> errorAnswer = std::nullopt,
            bool overwriteReadOnly = false) {
  MemoryByteSource source(archive.data(), archive.size());
  ExtractOptions options;
  options.overwriteReadOnly = overwriteReadOnly;
  options.onFile = [&](const std::u16string& path) { fs.Note("onfile " + ToUtf8(path)); };
  // Leaving the callback unset is a case of its own: a failed creation then ends the extraction
  // with nobody asked, which no answer value could express.
  if (errorAnswer) {
    options.onError = [&fs, errorAnswer](const std::u16string& path, uint32_t code) {
      fs.Note("onerror " + ToUtf8(path) + " " + std::to_string(code));
      return *errorAnswer;
    };
  }
  return ExtractArchive(source, u"D", fs, options);
}

TEST(ExtractContract, OperationsComeInTheAgreedOrder) {
  WriterEntry a = File(u"sub/deep/a.txt", "hello");
  a.mtime = 132000000000000000ull;
  a.attributes = 0x20;
  WriterEntry empty = File(u"empty.txt", "");
  // The odd 123 at the end must reach the log unchanged, so a time rounded on its way to the file
  // side would show.
  empty.mtime = 132000000000000123ull;
  WriterEntry b = File(u"b.bin", "12345");
  // This entry carries the read-only bit, 0x01, so its attributes may be set only after the
  // content is written and the file closed. It has no time, hence no "time" line for it below.
  b.attributes = 0x21;
  const Bytes archive = Write7z({Folder(u"sub"), a, empty, b, Folder(u"zz")});

  RecordingFileSystem fs;
  ASSERT_EQ(Extract(archive, fs), kOk);
  const Log expected = {
      "mkdir D\\sub",
      "mkdir D\\sub",  // each parent is asked for again; failures are ignored
      "mkdir D\\sub\\deep",
      "create D\\sub\\deep\\a.txt",
      "write D\\sub\\deep\\a.txt 5",
      "time D\\sub\\deep\\a.txt 132000000000000000",
      "close D\\sub\\deep\\a.txt",
      "attrib D\\sub\\deep\\a.txt 20",
      "onfile D\\sub\\deep\\a.txt",
      "create D\\empty.txt",
      "time D\\empty.txt 132000000000000123",
      "close D\\empty.txt",
      "onfile D\\empty.txt",
      "create D\\b.bin",
      "write D\\b.bin 5",
      "close D\\b.bin",
      "attrib D\\b.bin 21",
      "onfile D\\b.bin",
      "mkdir D\\zz",
  };
  // The whole log is compared, so an extra or missing call fails the test just as a wrong order
  // does.
  EXPECT_EQ(fs.log, expected);
  // The log records only how many bytes were written; the bytes themselves are checked here.
  EXPECT_EQ(fs.files["D\\sub\\deep\\a.txt"], Bytes({'h', 'e', 'l', 'l', 'o'}));
}

// Matches at the start of a line only. A path given as prefix also matches longer paths that begin
// with it, so test file names must not extend one another.
int CountStartingWith(const Log& log, const std::string& prefix) {
  return static_cast<int>(std::count_if(log.begin(), log.end(),
                                        [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

// Three files in one solid folder, then a folder entry: "c.txt" is the last
// file entry although it is not the last entry.
Bytes ThreeFiles() {
  WriterEntry b = File(u"b.txt", "bbbbbb");
  // The write and close failure test counts "attrib" lines for this file. Without attributes here
  // that count would be zero even after a successful close.
  b.attributes = 0x20;
  return Write7z({File(u"a.txt", "aaaa"), b, File(u"c.txt", "cc"), Folder(u"z")});
}

TEST(ExtractContract, CreateFailuresFollowTheErrorCallback) {
  struct Case {
    const char* name;
    // Error codes by path, used up from the front, one for each attempt to create the file; once
    // the queue is empty the creation succeeds. With {5, 32} the first two attempts fail and the
    // third works.
    std::map<std::string, std::deque<uint32_t>> createErrors;
    // 0 tries the creation again, 1 skips the file, and 2 stands for the remaining answers, which
    // stop the extraction.
    std::optional<int> answer;  // no value: no callback
    // A skip leaves its system error as the status until a later file replaces it: skipping
    // "b.txt" with 32 ends in kOk because "c.txt" succeeds, while skipping "c.txt" returns 32,
    // since the folder after it resets nothing.
    int status;
    // Names without the leading "D\", in sorted order, because they are compared with paths taken
    // from a sorted map.
    std::vector<std::string> written;
    // The limit counts retries, not attempts: 21 queued errors fail the first attempt and all
    // twenty retries. Each of the first twenty failures asks the callback; the last one stops
    // without asking.
    int errorCalls;
  } cases[] = {
      {"no callback stops", {{"D\\b.txt", {5}}}, std::nullopt, kErrorFail, {"a.txt"}, 0},
      {"retry that succeeds", {{"D\\b.txt", {5}}}, 0, kOk, {"a.txt", "b.txt", "c.txt"}, 1},
      {"retry that fails again is asked about again", {{"D\\b.txt", {5, 32}}}, 0, kOk, {"a.txt", "b.txt", "c.txt"}, 2},
      {"retries end after twenty", {{"D\\b.txt", std::deque<uint32_t>(21, 32)}}, 0, kErrorFail, {"a.txt"}, 20},
      {"skip in the middle is superseded", {{"D\\b.txt", {32}}}, 1, kOk, {"a.txt", "c.txt"}, 1},
      {"skip of the last file is the result", {{"D\\c.txt", {32}}}, 1, 32, {"a.txt", "b.txt"}, 1},
      {"two skips: the later one counts", {{"D\\b.txt", {32}}, {"D\\c.txt", {33}}}, 1, 33, {"a.txt"}, 2},
      {"any other answer stops", {{"D\\b.txt", {5}}}, 2, kErrorFail, {"a.txt"}, 1},
      {"failure without an error code stops", {{"D\\b.txt", {0}}}, 0, kErrorFail, {"a.txt"}, 0},
  };
  const std::map<std::string, Bytes> contents = {
      {"a.txt", {'a', 'a', 'a', 'a'}}, {"b.txt", Bytes(6, 'b')}, {"c.txt", {'c', 'c'}}};

  for (const auto& c : cases) {
    RecordingFileSystem fs;
    fs.createErrors = c.createErrors;
    EXPECT_EQ(Extract(ThreeFiles(), fs, c.answer), c.status) << c.name;
    std::vector<std::string> written;
    for (const auto& [path, bytes] : fs.files) {
      // An entry without bytes does not count as written. All three files have content, so no
      // extracted one is passed over.
      if (bytes.empty()) continue;
      written.push_back(path.substr(2));
      // The files share one solid folder, so correct bytes in "c.txt" after a skipped "b.txt" show
      // that the six skipped bytes were still consumed from the stream.
      EXPECT_EQ(bytes, contents.at(path.substr(2))) << c.name << ": " << path;
    }
    EXPECT_EQ(written, c.written) << c.name;
    EXPECT_EQ(CountStartingWith(fs.log, "onerror "), c.errorCalls) << c.name;
    // A skipped or failed file is never reported as extracted.
    for (const auto& [path, queue] : c.createErrors) {
      // The listed paths each fail at least once, so they can be reported only if a retry
      // succeeded. Without a callback the answer is empty and compares unequal to 0.
      const bool extracted = c.answer == 0 && c.status == kOk;
      EXPECT_EQ(CountStartingWith(fs.log, "onfile " + path), extracted ? 1 : 0) << c.name;
    }
  }
}

TEST(ExtractContract, CallbackGetsThePathAndTheSystemError) {
  RecordingFileSystem fs;
  // 1224 does not fit in one byte, so a code narrowed on its way to the callback would show.
  fs.createErrors["D\\b.txt"] = {1224};
  Extract(ThreeFiles(), fs, 1);
  EXPECT_EQ(CountStartingWith(fs.log, "onerror D\\b.txt 1224"), 1);
}

TEST(ExtractContract, WriteAndCloseFailuresStop) {
  struct Case {
    const char* name;
    void (*setUp)(RecordingFileSystem&);
    int status;
    // "c.txt" follows "b.txt", so whether it exists at all tells if the extraction went on.
    bool cWritten;
  } cases[] = {
      {"failed write", [](RecordingFileSystem& fs) { fs.failWrite.insert("D\\b.txt"); }, kErrorFail, false},
      {"zero-byte write", [](RecordingFileSystem& fs) { fs.maxWrite = 0; }, kErrorFail, false},
      {"short writes are continued", [](RecordingFileSystem& fs) { fs.maxWrite = 4; }, kOk, true},
      {"failed close", [](RecordingFileSystem& fs) { fs.failClose.insert("D\\b.txt"); }, kErrorFail, false},
  };
  for (const auto& c : cases) {
    RecordingFileSystem fs;
    c.setUp(fs);
    EXPECT_EQ(Extract(ThreeFiles(), fs), c.status) << c.name;
    EXPECT_EQ(fs.files.count("D\\c.txt") == 1, c.cWritten) << c.name;
    if (c.cWritten) {
      // With at most 4 bytes accepted per write, the six bytes arrive as 4 and then 2, and the
      // second write must continue where the first ended.
      EXPECT_EQ(fs.files["D\\b.txt"], Bytes(6, 'b')) << c.name;
    } else {
      // Attributes and on-file follow a successful close only.
      EXPECT_EQ(CountStartingWith(fs.log, "attrib D\\b.txt"), 0) << c.name;
      EXPECT_EQ(CountStartingWith(fs.log, "onfile D\\b.txt"), 0) << c.name;
    }
  }
}

TEST(ExtractContract, WritesInPiecesOfAtMostFourMebibytes) {
  WriterEntry big;
  big.name = u"big.bin";
  // 9 MiB and 5 bytes make two full pieces of 4194304 and a rest of 1048581. Random content lets a
  // repeated or misplaced piece show in the final comparison.
  big.content = RandomBytes((size_t{9} << 20) + 5, 3);
  const Bytes archive = Write7z({big});
  RecordingFileSystem fs;
  ASSERT_EQ(Extract(archive, fs), kOk);
  // From memory, a stored file is in view whole, so the pieces are the limit.
  const Log writes = {"write D\\big.bin 4194304", "write D\\big.bin 4194304", "write D\\big.bin 1048581"};
  Log actual;
  for (const auto& line : fs.log) {
    if (line.rfind("write ", 0) == 0) actual.push_back(line);
  }
  EXPECT_EQ(actual, writes);
  EXPECT_TRUE(fs.files["D\\big.bin"] == big.content);
}

TEST(ExtractContract, ReadOnlyIsClearedOnlyWhenAskedAndSet) {
  struct Case {
    bool overwriteReadOnly;
    std::optional<uint32_t> existing;
    bool cleared;
  } cases[] = {
      {true, 0x21, true}, {true, 0x20, false}, {true, std::nullopt, false}, {false, 0x21, false},
  };
  for (const auto& c : cases) {
    RecordingFileSystem fs;
    if (c.existing) fs.attributes["D\\a.txt"] = *c.existing;
    ASSERT_EQ(Extract(Write7z({File(u"a.txt", "x")}), fs, std::nullopt, c.overwriteReadOnly), kOk);
    // Clearing takes only the read-only bit away, 0x21 becoming 0x20, and must come before the
    // creation it makes possible.
    const Log expected = c.cleared ? Log{"attrib D\\a.txt 20", "create D\\a.txt"} : Log{"create D\\a.txt"};
    // Only the start of the log matters here. The successful extraction asserted above guarantees
    // enough lines for this range.
    EXPECT_EQ(Log(fs.log.begin(), fs.log.begin() + expected.size()), expected)
        << c.overwriteReadOnly << " " << c.existing.value_or(0);
  }
}

TEST(ExtractContract, ArchivesWithoutFilesSucceed) {
  // One archive has no entries at all, the other only folders, so neither has a last file to take
  // a status from.
  for (const auto& entries : {std::vector<WriterEntry>{}, std::vector<WriterEntry>{Folder(u"a"), Folder(u"a/b")}}) {
    RecordingFileSystem fs;
    EXPECT_EQ(Extract(Write7z(entries), fs), kOk);
    EXPECT_TRUE(fs.files.empty());
  }
}

TEST(ExtractContract, WindowsAttributesDropAPosixMode) {
  EXPECT_EQ(WindowsAttributes(0x21), 0x21u);
  // The upper half, 0x8124, is the Unix mode 0100444, and bit 0x8000 marks its presence. Both go,
  // leaving 0x21 of the lower half 0x8021.
  EXPECT_EQ(WindowsAttributes(0x81248021), 0x21u);  // -r--r--r-- from a Unix packer
  EXPECT_EQ(WindowsAttributes(0x41ED8010), 0x10u);  // drwxr-xr-x
}

// On disk, with a read-only file in the way, as the installer meets it when
// a previous installation left one.
TEST(ExtractContract, ReadOnlyFileOnDiskIsReplacedWhenAllowedOrFreed) {
  struct Case {
    const char* name;
    bool overwriteReadOnly;
    bool freeOnError;  // the callback makes the file writable and retries
    int status;
  } cases[] = {
      {"left alone", false, false, kErrorFail},
      {"overwrite read-only", true, false, kOk},
      {"freed by the callback, then retried", false, true, kOk},
  };
  const Bytes archive = Write7z({File(u"a.txt", "new")});
  for (const auto& c : cases) {
    // A fresh folder for each case, so a mode changed or a file replaced in one cannot affect the
    // next.
    TempDir dest;
    const std::string target = dest / "a.txt";
    WriteAll(target, {'o', 'l', 'd'});
    // Must follow the write above, which needs the file still writable.
    chmod(target.c_str(), 0444);
    MemoryByteSource source(archive.data(), archive.size());
    PosixFileSystem fs;
    ExtractOptions options;
    options.overwriteReadOnly = c.overwriteReadOnly;
    if (c.freeOnError) {
      options.onError = [&](const std::u16string& path, uint32_t) {
        chmod(NativePath(path).c_str(), 0644);
        return 0;
      };
    }
    EXPECT_EQ(ExtractArchive(source, ToUtf16(dest.path()), fs, options), c.status) << c.name;
    // A refused extraction must leave the old content whole, not a truncated file.
    EXPECT_EQ(ReadAll(target), c.status == kOk ? Bytes({'n', 'e', 'w'}) : Bytes({'o', 'l', 'd'})) << c.name;
  }
}

}  // namespace
}  // namespace klp::extract::test
