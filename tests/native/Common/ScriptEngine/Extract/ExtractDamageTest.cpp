// Damaged, truncated, unsupported and foreign inputs: the core must stop with
// the status the SDK's own whole-folder extraction gives for the same bytes.
#include <unistd.h>

#include <gtest/gtest.h>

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

// Blocks decoded ahead on workers, or one after the other on the caller's
// thread: the caller sees the same calls with the same bytes in the same
// order and the same status, also when a later block is damaged, when a
// file in an earlier one cannot be created and is skipped, or when one
// stops the extraction.
TEST_F(ExtractDamage, DecodingAheadChangesNothingTheCallerSees) {
  const Bytes good = Make("blocks", {"-ms=1f", "-m0=LZMA"});
  struct Seen {
    int status;
    std::vector<std::string> log;
    std::map<std::string, Bytes> files;
  };
  auto run = [](const Bytes& archive, unsigned threads, int choice) {
    MemoryByteSource source(archive.data(), archive.size());
    RecordingFileSystem fs;
    fs.createErrors["D\\sub\\b.exe"] = {5};
    ExtractOptions options;
    options.decodeThreads = threads;
    options.onError = [&](const std::u16string&, uint32_t) { return choice; };
    Seen seen{ExtractArchive(source, u"D", fs, options), fs.log, fs.files};
    return seen;
  };
  for (size_t k = 0; k <= 24; ++k) {
    Bytes archive = good;
    if (k != 0) archive[32 + (good.size() / 2 - 32) * k / 24] ^= 0x10;  // within the packed streams
    for (int choice : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "flip " << k << " choice " << choice);
      const Seen one = run(archive, 1, choice);
      for (unsigned threads : {2u, 3u}) {
        const Seen ahead = run(archive, threads, choice);
        EXPECT_EQ(ahead.status, one.status);
        EXPECT_EQ(ahead.log, one.log);
        EXPECT_TRUE(ahead.files == one.files);
      }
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
