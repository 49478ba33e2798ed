// The 7z extraction core over an archive held in memory. The file side keeps
// nothing but checks every path it is handed: a path that leaves the
// destination is a finding even when nothing else goes wrong.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "ExtractArchive.h"

namespace {

using namespace klp::extract;

const std::u16string kDestination = u"C:\\Fuzz\\Out";

// Under the destination, and no component that Windows would fold into a
// step upwards or onto another drive or stream.
void CheckInside(const std::u16string& path) {
  const std::u16string prefix = kDestination + u"\\";
  if (path.compare(0, prefix.size(), prefix) != 0) std::abort();
  size_t start = prefix.size();
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string part = path.substr(start, end - start);
    if (part.empty() || part.find_first_not_of(u". ") == std::u16string::npos) std::abort();
    if (part.find_first_of(u":/") != std::u16string::npos) std::abort();
    start = end + 1;
  }
}

class CheckingFileSystem final : public FileSystem {
 public:
  void CreateFolder(const std::u16string& path) override { CheckInside(path); }
  bool GetAttributes(const std::u16string& path, uint32_t*) override {
    CheckInside(path);
    return false;
  }
  void SetAttributes(const std::u16string& path, uint32_t) override { CheckInside(path); }
  std::unique_ptr<OutputFile> CreateOutputFile(const std::u16string& path, uint32_t*) override {
    CheckInside(path);
    return std::make_unique<File>();
  }

 private:
  struct File final : OutputFile {
    bool Write(const uint8_t*, size_t size, size_t* written) override {
      *written = size;
      return true;
    }
    void SetLastWriteTime(uint64_t) override {}
    bool Close() override { return true; }
  };
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryByteSource source(data, size);
  CheckingFileSystem files;
  ExtractOptions options;
  // Two blocks decode, and their files are written, on workers at once:
  // the path the installer takes on a two-core machine.
  options.decodeThreads = 2;
  options.onError = [](const std::u16string&, uint32_t) { return 2; };
  ExtractArchive(source, kDestination, files, options);
  return 0;
}
