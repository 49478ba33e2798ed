// Damaged, truncated, unsupported and foreign inputs: the core must stop with
// the status the SDK's own whole-folder extraction gives for the same bytes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "ExtractArchive.h"
#include "RecordingFileSystem.h"
#include "SdkReference.h"
#include "SevenZipWriter.h"

namespace klp::extract::test {
namespace {

int ExtractStatus(const Bytes& archive) {
  MemoryByteSource source(archive.data(), archive.size());
  RecordingFileSystem fs;
  return ExtractArchive(source, u"D", fs, ExtractOptions());
}

int SdkStatus(const Bytes& archive) { return SdkExtract(archive.data(), archive.size()); }

class ExtractDamage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = new TempDir();
    const std::string tree = *work_ / "tree";
    MakeDirs(tree + "/sub");
    WriteAll(tree + "/a.txt", TextBytes(40000, 1));
    WriteAll(tree + "/sub/b.exe", CodeLikeBytes(60000, 2));
    WriteAll(tree + "/sub/c.bin", RandomBytes(20000, 3));
    WriteAll(tree + "/d.txt", TextBytes(3000, 4));
  }
  static void TearDownTestSuite() {
    delete work_;
    work_ = nullptr;
  }

  static Bytes Make(const std::string& name, const std::vector<std::string>& options) {
    const std::string archive = *work_ / (name + ".7z");
    if (access(archive.c_str(), F_OK) != 0) {
      std::vector<std::string> args = {"a", archive};
      args.insert(args.end(), options.begin(), options.end());
      args.push_back(*work_ / "tree/*");
      EXPECT_EQ(Run7z(args), 0) << name;
    }
    return ReadAll(archive);
  }

  static TempDir* work_;
};

TempDir* ExtractDamage::work_ = nullptr;

struct MethodCase {
  const char* name;
  std::vector<std::string> options;
};

const MethodCase kMethods[] = {
    {"lzma", {"-m0=LZMA", "-mhc=off"}},
    {"lzma2", {"-m0=LZMA2", "-mhc=off"}},
    {"copy", {"-m0=Copy", "-mhc=off"}},
    {"bcj2", {"-mf=BCJ2", "-m0=LZMA", "-mhc=off"}},
    {"arm", {"-mf=ARM", "-m0=LZMA2", "-mhc=off"}},
    {"blocks", {"-ms=1f", "-m0=LZMA"}},
};

TEST_F(ExtractDamage, FlippedBytesGiveTheSdkStatus) {
  for (const auto& method : kMethods) {
    const Bytes good = Make(method.name, method.options);
    ASSERT_EQ(ExtractStatus(good), kOk) << method.name;
    // The start header, positions spread over the whole archive, and more
    // in the header at its end.
    std::vector<size_t> positions = {0, 7, 8, 12, 16, 24, 31};
    for (size_t k = 0; k < 48; ++k) positions.push_back(32 + (good.size() - 33) * k / 47);
    for (size_t k = 1; k <= 16; ++k) positions.push_back(good.size() - k * 13);
    for (size_t k = 0; k < positions.size(); ++k) {
      Bytes bad = good;
      bad[positions[k]] ^= static_cast<uint8_t>(1u << (k % 8));
      EXPECT_EQ(ExtractStatus(bad), SdkStatus(bad)) << method.name << " byte " << positions[k];
    }
  }
}

TEST_F(ExtractDamage, TruncatedArchivesGiveTheSdkStatus) {
  for (const auto& method : kMethods) {
    const Bytes good = Make(method.name, method.options);
    for (size_t k = 0; k <= 10; ++k) {
      const size_t size = k == 10 ? good.size() - 1 : good.size() * k / 10;
      const Bytes cut(good.begin(), good.begin() + size);
      const int status = ExtractStatus(cut);
      EXPECT_NE(status, kOk) << method.name << " cut at " << size;
      EXPECT_EQ(status, SdkStatus(cut)) << method.name << " cut at " << size;
    }
  }
}

TEST_F(ExtractDamage, UnsupportedMethodsGiveUnsupported) {
  const MethodCase cases[] = {
      {"ppmd", {"-m0=PPMd"}},
      {"bzip2", {"-m0=BZip2"}},
      {"deflate", {"-m0=Deflate"}},
      {"encrypted", {"-psecret"}},
  };
  for (const auto& c : cases) {
    const Bytes archive = Make(c.name, c.options);
    EXPECT_EQ(ExtractStatus(archive), kErrorUnsupported) << c.name;
    EXPECT_EQ(SdkStatus(archive), kErrorUnsupported) << c.name;
  }
}

TEST_F(ExtractDamage, InconsistentArchivesGiveTheSdkStatus) {
  WriterEntry a{u"a.txt", false, TextBytes(5000, 1), std::nullopt, std::nullopt};
  WriterEntry b{u"b.txt", false, TextBytes(200000, 2), std::nullopt, std::nullopt};
  const uint32_t kBcj = 0x3030103;  // leaves text alone
  struct Case {
    const char* name;
    WriterOptions options;
    int status;
  } cases[] = {
      {"folder CRC that matches", {true}, kOk},
      {"folder CRC that does not", {true, true}, kErrorCrc},
      {"file CRC that does not", {false, false, 0, 0, 0}, kErrorCrc},
      {"packed stream shorter than stored size", {false, false, -1}, kErrorData},
      {"packed stream past the header", {false, false, 1}, kErrorArchive},
      {"folder larger than its packed stream", {false, false, 0, 10}, kErrorData},
      {"filter output shorter than its input", {false, false, 0, 0, -1, kBcj, -1}, kErrorData},
      {"filter output longer than its input", {false, false, 0, 0, -1, kBcj, 1}, kErrorData},
      // A whole-folder decoder finds the damage at the end of the folder
      // before it checks the first file; streaming finds the bad file first
      // and must still report the damage.
      {"bad first file in a folder damaged further on", {false, false, 0, 0, 0, kBcj, -1}, kErrorData},
  };
  for (const auto& c : cases) {
    const Bytes archive = Write7z({a, b}, c.options);
    EXPECT_EQ(ExtractStatus(archive), c.status) << c.name;
    EXPECT_EQ(SdkStatus(archive), c.status) << c.name;
  }
}

// What a caller and the file side see of one extraction: the callbacks in
// order, each path's own calls in order (folders aside: a block's worker asks
// for its files' parents itself), the folders made and the bytes.
struct Seen {
  int status;
  std::vector<std::string> callbacks;
  std::map<std::string, std::vector<std::string>> calls;
  std::set<std::string> folders;
  std::map<std::string, Bytes> files;
};

Seen Watch(const Bytes& archive, unsigned threads, std::function<void(RecordingFileSystem&)> prepare,
           std::function<int()> answer) {
  MemoryByteSource source(archive.data(), archive.size());
  RecordingFileSystem fs;
  prepare(fs);
  ExtractOptions options;
  options.decodeThreads = threads;
  options.onFile = [&](const std::u16string& path) { fs.Note("onfile " + ToUtf8(path)); };
  options.onError = [&](const std::u16string& path, uint32_t code) {
    fs.Note("onerror " + ToUtf8(path) + " " + std::to_string(code));
    return answer();
  };
  Seen seen{ExtractArchive(source, u"D", fs, options), {}, {}, fs.folders, fs.files};
  for (const std::string& line : fs.log) {
    const size_t verb = line.find(' ');
    const std::string path = line.substr(verb + 1, line.find(' ', verb + 1) - verb - 1);
    if (line.rfind("on", 0) == 0) {
      seen.callbacks.push_back(line);
    } else if (line.rfind("mkdir ", 0) != 0) {
      seen.calls[path].push_back(line);
    }
  }
  return seen;
}

// Blocks written by a worker each, or every file on the caller's thread: the
// caller sees the same callbacks and status, every file the same calls and
// bytes, also when a later block is damaged, or a file in an earlier one
// cannot be created at first and is tried again, skipped, or stops the
// extraction. A run that stops may have written files of later blocks too.
TEST_F(ExtractDamage, BlocksWrittenAtOnceChangeNothingTheCallerSees) {
  const Bytes good = Make("blocks", {"-ms=1f", "-m0=LZMA"});
  for (size_t k = 0; k <= 24; ++k) {
    Bytes archive = good;
    if (k != 0) archive[32 + (good.size() / 2 - 32) * k / 24] ^= 0x10;  // within the packed streams
    for (int choice : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "flip " << k << " choice " << choice);
      auto prepare = [](RecordingFileSystem& fs) { fs.createErrors["D\\sub\\b.exe"] = {5}; };
      auto answer = [choice] { return choice; };
      const Seen one = Watch(archive, 1, prepare, answer);
      for (unsigned threads : {2u, 3u}) {
        const Seen ahead = Watch(archive, threads, prepare, answer);
        EXPECT_EQ(ahead.status, one.status);
        EXPECT_EQ(ahead.callbacks, one.callbacks);
        for (const auto& [path, calls] : one.calls) {
          const auto it = ahead.calls.find(path);
          EXPECT_TRUE(it != ahead.calls.end() && it->second == calls) << path;
        }
        for (const auto& [path, bytes] : one.files) {
          const auto it = ahead.files.find(path);
          EXPECT_TRUE(it != ahead.files.end() && it->second == bytes) << path;
        }
        for (const std::string& folder : one.folders) EXPECT_EQ(ahead.folders.count(folder), 1u) << folder;
        if (one.status == kOk) {
          EXPECT_EQ(ahead.calls.size(), one.calls.size());
          EXPECT_EQ(ahead.folders, one.folders);
        }
      }
    }
  }
}

// A block that fails ends the extraction with its own status, also while the
// next block's worker still writes or waits for an answer to a failed
// creation that the caller never reaches; nothing is left running.
TEST_F(ExtractDamage, AFailingBlockEndsTheOthers) {
  const Bytes archive = Make("blocks", {"-ms=1f", "-m0=LZMA"});
  struct Case {
    const char* name;
    std::function<void(RecordingFileSystem&)> prepare;
    int status;
  };
  const Case cases[] = {
      {"write fails, the next block asks",
       [](RecordingFileSystem& fs) {
         fs.failWrite.insert("D\\a.txt");
         fs.createErrors["D\\d.txt"] = std::deque<uint32_t>(kMaxCreateRetries + 1, 32);
       },
       kErrorFail},
      {"close fails, the next blocks write",
       [](RecordingFileSystem& fs) { fs.failClose.insert("D\\a.txt"); }, kErrorFail},
      {"creation stops, the next blocks write",
       [](RecordingFileSystem& fs) { fs.createErrors["D\\a.txt"] = {5}; }, kErrorFail},
  };
  for (const Case& c : cases) {
    const Seen seen = Watch(archive, 2, c.prepare, [] { return 2; });
    EXPECT_EQ(seen.status, c.status) << c.name;
    for (const std::string& line : seen.callbacks) {
      EXPECT_EQ(line.rfind("onerror D\\d.txt", 0), std::string::npos) << c.name << ": " << line;
      EXPECT_EQ(line.rfind("onfile", 0), std::string::npos) << c.name << ": " << line;
    }
  }
}

TEST_F(ExtractDamage, ForeignBytesAreNoArchive) {
  for (const Bytes& bytes : {Bytes(), RandomBytes(100, 1), TextBytes(100000, 2)}) {
    EXPECT_EQ(ExtractStatus(bytes), kErrorNoArchive) << bytes.size();
  }
}

}  // namespace
}  // namespace klp::extract::test
