// Archives made by the 7-Zip tool with each method, filter and block layout
// the installer may carry, extracted by the core and by the tool itself: the
// two trees must agree in content, modification time and permissions.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "ExtractArchive.h"
#include "PosixFileSystem.h"
#include "TestSupport.h"
#include "TreeCompare.h"

namespace klp::extract::test {
namespace {

struct Variant {
  const char* name;
  std::vector<std::string> args;
};

const Variant kVariants[] = {
    {"Lzma", {"-m0=LZMA"}},
    // A dictionary much smaller than the files: the ring buffer wraps often.
    {"LzmaSmallDictionary", {"-m0=LZMA:d=64k"}},
    {"Lzma2", {"-m0=LZMA2"}},
    {"Lzma2SmallDictionaryChunks", {"-m0=LZMA2:d=64k:c=192k", "-mmt=2"}},
    {"Copy", {"-m0=Copy"}},
    {"NonSolid", {"-ms=off"}},
    {"SolidPerExtension", {"-ms=e"}},
    {"SolidThreeFilesPerBlock", {"-ms=3f", "-m0=LZMA"}},
    {"HeaderNotCompressed", {"-mhc=off"}},
    {"Bcj", {"-mf=BCJ", "-m0=LZMA"}},
    {"Bcj2", {"-mf=BCJ2", "-m0=LZMA"}},
    {"Bcj2Lzma2", {"-mf=BCJ2", "-m0=LZMA2:d=256k"}},
    {"Bcj2SmallBlocks", {"-mf=BCJ2", "-m0=LZMA:d=64k", "-ms=2f"}},
    // The coder layout the installer packer uses for its payload.
    {"InstallerPayload",
     {"-m0=BCJ2", "-m1=LZMA2:d=64m", "-m2=LZMA:d=1m", "-m3=LZMA:d=1m", "-mb0s0:1", "-mb0s1:2", "-mb0s2:3",
      "-mmt=2", "-mtc=off", "-mta=off"}},
    // The same cut into blocks of a few files, as the packer cuts a payload:
    // the blocks' files are written by two workers at once.
    {"InstallerPayloadBlocks",
     {"-m0=BCJ2", "-m1=LZMA2:d=32m:fb=273", "-m2=LZMA:d=1m", "-m3=LZMA:d=1m", "-mb0s0:1", "-mb0s1:2",
      "-mb0s2:3", "-ms=600k", "-mmt=2", "-mtc=off", "-mta=off"}},
    // The other branch filters, at a quick level: the filter is what counts.
    {"Arm", {"-mf=ARM", "-mx=1"}},
    {"Armt", {"-mf=ARMT", "-mx=1"}},
    {"Arm64", {"-mf=ARM64", "-mx=1"}},
    {"Ppc", {"-mf=PPC", "-mx=1"}},
    {"Sparc", {"-mf=SPARC", "-mx=1"}},
    {"Ia64", {"-mf=IA64", "-mx=1"}},
    {"RiscV", {"-mf=RISCV", "-mx=1"}},
    {"Delta", {"-mf=Delta:4", "-mx=1"}},
    {"BcjCopy", {"-mf=BCJ", "-m0=Copy"}},
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

enum class SourceKind { kMemory, kFile };

// Sets a modification time with a sub-second part 7z can keep (100 ns).
void SetMtime(const std::string& path, int64_t seconds, long nanoseconds) {
  timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class ExtractOracle : public testing::TestWithParam<std::tuple<Variant, SourceKind>> {
 protected:
  static void SetUpTestSuite() {
    work_ = new TempDir();
    const std::string tree = *work_ / "tree";
    struct File {
      std::string name;
      Bytes content;
    };
    const std::vector<File> files = {
        {"readme.txt", TextBytes(300000, 1)},
        {"bin/setup.exe", CodeLikeBytes(400000, 2)},
        {"bin/lib.dll", CodeLikeBytes(70001, 3)},
        {"data/random.bin", RandomBytes(300017, 4)},
        {"data/empty.txt", {}},
        {"data/one.b", {0xE8}},
        {"data/five.b", {0xE8, 1, 0, 0, 0}},
        {"data/nine.c", CodeLikeBytes(9, 5)},
        {"\xC3\xBCn\xC3\xAF" "c\xC3\xB6" "de/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E file.txt", TextBytes(5000, 6)},
        {"\xC3\xBCn\xC3\xAF" "c\xC3\xB6" "de/\xF0\x9F\x8E\x89.bin", RandomBytes(333, 7)},
        {"readonly.txt", TextBytes(1000, 8)},
    };
    int64_t when = 981173106;  // 2001-02-03
    for (const auto& f : files) {
      const std::string path = tree + "/" + f.name;
      MakeDirs(path.substr(0, path.rfind('/')));
      WriteAll(path, f.content);
      SetMtime(path, when, 123456700);
      when += 86400 + 7;
    }
    chmod((tree + "/readonly.txt").c_str(), 0444);
    MakeDirs(tree + "/empty folder");
    MakeDirs(tree + "/nested/empty/too");
  }

  static void TearDownTestSuite() {
    delete work_;
    work_ = nullptr;
    archives_.clear();
  }

  // Each variant's archive and the tool's own extraction, made once.
  static const std::string& ArchiveFor(const Variant& v) {
    auto it = archives_.find(v.name);
    if (it != archives_.end()) return it->second;
    const std::string archive = *work_ / (std::string(v.name) + ".7z");
    std::vector<std::string> args = {"a", archive};
    args.insert(args.end(), v.args.begin(), v.args.end());
    args.push_back(*work_ / "tree/*");
    EXPECT_EQ(Run7z(args), 0) << v.name;
    const std::string reference = *work_ / (std::string(v.name) + ".ref");
    EXPECT_EQ(Run7z({"x", "-o" + reference, archive}), 0) << v.name;
    return archives_[v.name] = archive;
  }

  static TempDir* work_;
  static std::map<std::string, std::string> archives_;
};

TempDir* ExtractOracle::work_ = nullptr;
std::map<std::string, std::string> ExtractOracle::archives_;

TEST_P(ExtractOracle, WritesWhatSevenZipWrites) {
  const auto& [variant, sourceKind] = GetParam();
  const std::string& archive = ArchiveFor(variant);
  TempDir out;

  const Bytes bytes = sourceKind == SourceKind::kMemory ? ReadAll(archive) : Bytes();
  std::unique_ptr<ByteSource> source;
  if (sourceKind == SourceKind::kMemory) {
    source = std::make_unique<MemoryByteSource>(bytes.data(), bytes.size());
  } else {
    source = std::make_unique<FileByteSource>(archive);
  }
  PosixFileSystem fs;
  ExtractOptions options;
  options.decodeThreads = 2;  // blocks written by workers, whatever this machine's cores
  int files = 0;
  options.onFile = [&](const std::u16string&) { ++files; };
  ASSERT_EQ(ExtractArchive(*source, ToUtf16(out.path()), fs, options), kOk);

  const auto expected = SnapshotTree(archive.substr(0, archive.size() - 3) + ".ref");
  EXPECT_EQ(CompareTrees(expected, SnapshotTree(out.path())), "");
  EXPECT_EQ(files, 11);
}

std::string VariantName(const testing::TestParamInfo<ExtractOracle::ParamType>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == SourceKind::kMemory ? "_Memory" : "_File");
}

INSTANTIATE_TEST_SUITE_P(Methods, ExtractOracle,
                         testing::Combine(testing::ValuesIn(kVariants),
                                          testing::Values(SourceKind::kMemory, SourceKind::kFile)),
                         VariantName);

}  // namespace
}  // namespace klp::extract::test
