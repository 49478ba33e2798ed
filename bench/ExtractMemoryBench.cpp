// Peak memory and time of extracting a large generated payload, packed the
// way the installer packs its payload (BCJ2, LZMA2 main stream), through the
// streaming core and through the SDK's whole-folder extraction.
//
//   extract_bench [payload MiB, default 200] [main dictionary, default 64m]
//   extract_bench --archive FILE [decode threads, default 0: one per core]
//     (an existing archive through the core, its files discarded: the
//     decoding alone, for a profiler to look at)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DiscardingFileSystem.h"
#include "ExtractArchive.h"
#include "PeakMemory.h"
#include "PosixFileSystem.h"
#include "SdkReference.h"
#include "TestSupport.h"

using namespace klp::extract;
using namespace klp::extract::test;

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

void Report(const char* what, const std::function<int()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const PeakMemory peak = MeasurePeakMemory(work);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-34s status %2d  peak growth %8.1f MiB  %6.1f s\n", what, peak.status,
              static_cast<double>(peak.growthBytes) / kMiB, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--archive") {
    ExtractOptions options;
    options.decodeThreads = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 0;
    Report("streaming core, files discarded", [&] {
      FileByteSource source(argv[2]);
      DiscardingFileSystem fs;
      return ExtractArchive(source, u"D", fs, options);
    });
    return 0;
  }
  const uint64_t payloadMiB = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
  const std::string dictionary = argc > 2 ? argv[2] : "64m";

  TempDir work;
  MakeDirs(work / "payload");
  // Files of 25 MiB: a fifth incompressible, the rest a repeated block, so
  // packing stays quick while the decoder works through every byte.
  const uint64_t fileSize = 25 * kMiB;
  for (uint64_t done = 0, n = 0; done < payloadMiB * kMiB; done += fileSize, ++n) {
    const uint64_t size = std::min(fileSize, payloadMiB * kMiB - done);
    Bytes data = RandomBytes(size / 5, n);
    const Bytes block = CodeLikeBytes(8192, 100 + n);
    while (data.size() < size) data.insert(data.end(), block.begin(), block.begin() + std::min<uint64_t>(block.size(), size - data.size()));
    WriteAll(work / ("payload/part" + std::to_string(n) + ".bin"), data);
  }
  const std::string archive = work / "payload.7z";
  const auto packStart = std::chrono::steady_clock::now();
  if (Run7z({"a", "-mx=1", "-m0=BCJ2", "-m1=LZMA2:d=" + dictionary, "-m2=LZMA:d=1m", "-m3=LZMA:d=1m", "-mb0s0:1",
             "-mb0s1:2", "-mb0s2:3", "-mmt=2", archive, work / "payload/*"}) != 0) {
    std::fprintf(stderr, "packing failed\n");
    return 1;
  }
  RemoveTree(work / "payload");
  const double packSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - packStart).count();
  const Bytes bytes = ReadAll(archive);
  std::printf("payload %llu MiB, archive %.1f MiB, main dictionary %s, packed in %.0f s\n",
              static_cast<unsigned long long>(payloadMiB), static_cast<double>(bytes.size()) / kMiB,
              dictionary.c_str(), packSeconds);

  Report("streaming core, archive in memory", [&] {
    MemoryByteSource source(bytes.data(), bytes.size());
    DiscardingFileSystem fs;
    return ExtractArchive(source, u"D", fs, ExtractOptions());
  });
  Report("streaming core, archive file", [&] {
    FileByteSource source(archive);
    DiscardingFileSystem fs;
    return ExtractArchive(source, u"D", fs, ExtractOptions());
  });
  Report("SDK SzArEx_Extract, in memory", [&] { return SdkExtract(bytes.data(), bytes.size()); });
  return 0;
}
