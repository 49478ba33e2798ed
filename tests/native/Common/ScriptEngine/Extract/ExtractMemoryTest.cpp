// Peak memory while extracting a payload many times the dictionary size: it
// must follow the dictionary, not the size of the solid block.
#include <gtest/gtest.h>

#include "DiscardingFileSystem.h"
#include "ExtractArchive.h"
#include "FolderPipe.h"
#include "PeakMemory.h"
#include "PosixFileSystem.h"
#include "TestSupport.h"

namespace klp::extract::test {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

struct MemoryCase {
  const char* name;
  std::vector<std::string> options;
  uint64_t dictionaries;  // total dictionary bytes the decoders may hold
  uint64_t blocks;        // solid blocks in the archive, each with its queue
};

TEST(ExtractMemory, PeakFollowsTheDictionaryNotThePayload) {
  TempDir work;
  // Incompressible bytes, then a long run of a repeated block: quick to
  // compress, yet the decoder must run the whole dictionary round many times.
  MakeDirs(work / "payload");
  WriteAll(work / "payload/random.bin", RandomBytes(2 * kMiB, 1));
  const Bytes block = RandomBytes(4096, 2);
  Bytes repeated;
  repeated.reserve(36 * kMiB);
  while (repeated.size() < 36 * kMiB) repeated.insert(repeated.end(), block.begin(), block.end());
  WriteAll(work / "payload/repeated.bin", repeated);
  const uint64_t payload = 38 * kMiB;

  const MemoryCase cases[] = {
      {"lzma2", {"-m0=LZMA2:d=1m"}, 1 * kMiB, 1},
      // The installer payload's layout, with a smaller main dictionary; main,
      // call and jump streams each have a dictionary.
      {"bcj2", {"-m0=BCJ2", "-m1=LZMA2:d=1m", "-m2=LZMA:d=1m", "-m3=LZMA:d=1m", "-mb0s0:1", "-mb0s1:2", "-mb0s2:3"},
       3 * kMiB, 1},
      // As the packer cuts the payload: two blocks, decoded and written at
      // once, each with its dictionaries and its queued output.
      {"bcj2_two_blocks",
       {"-m0=BCJ2", "-m1=LZMA2:d=1m", "-m2=LZMA:d=1m", "-m3=LZMA:d=1m", "-mb0s0:1", "-mb0s1:2", "-mb0s2:3",
        "-ms=1f"},
       6 * kMiB, 2},
  };
  for (const auto& c : cases) {
    const std::string archive = work / (std::string(c.name) + ".7z");
    std::vector<std::string> args = {"a", "-mx=1", archive};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(work / "payload/*");
    ASSERT_EQ(Run7z(args), 0);

    const PeakMemory peak = MeasurePeakMemory([&] {
      FileByteSource source(archive);
      DiscardingFileSystem fs;
      ExtractOptions options;
      options.decodeThreads = 2;
      const int status = ExtractArchive(source, u"D", fs, options);
      return status == kOk && fs.written == payload ? kOk : kErrorFail;
    });
    EXPECT_EQ(peak.status, kOk) << c.name;
    // The decoders' dictionaries, the output the worker may hold ready for
    // the writer, and a little for the rest.
    const uint64_t buffers = c.blocks * (FolderPipe::kQueuedChunks + 2) * FolderPipe::kChunkSize;
    const uint64_t bound = c.dictionaries + buffers + 4 * kMiB;
    EXPECT_LT(peak.growthBytes, bound) << c.name << ": " << peak.growthBytes / kMiB << " MiB";
    RecordProperty(std::string(c.name) + "_peak_growth_kib", std::to_string(peak.growthBytes / 1024));
  }
}

}  // namespace
}  // namespace klp::extract::test
