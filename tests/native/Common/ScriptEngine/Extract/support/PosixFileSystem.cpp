/*
 * Maps the extractor's file calls onto POSIX ones. Each path first goes through NativePath;
 * CreateOutputFile then hands out an object that owns its descriptor until Close or destruction.
 * Attributes are translated to and from permission bits, with the owner's write bit standing for
 * "not read-only". Archives are read separately, through a descriptor opened once and positioned
 * reads.
 */
#include "PosixFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "ExtractStatus.h"
#include "TestSupport.h"

namespace klp::extract::test {
namespace {

constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kAttributeUnixExtension = 0x8000;
// FILETIME ticks between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) close(fd_);
  }

  bool Write(const uint8_t* data, size_t size, size_t* written) override {
    // A short write counts as success and reports the smaller number, so the caller has to offer
    // the rest again.
    const ssize_t n = write(fd_, data, size);
    *written = n > 0 ? static_cast<size_t>(n) : 0;
    return n >= 0;
  }

  void SetLastWriteTime(uint64_t fileTime) override {
    // Ticks are 100 ns long: 15000000 of them past the Unix epoch give 1 second and 500000000
    // nanoseconds.
    const uint64_t ticks = fileTime - kUnixEpochTicks;
    timespec times[2];
    times[0].tv_sec = 0;
    // The access time is left as it is.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ticks / 10000000);
    times[1].tv_nsec = static_cast<long>(ticks % 10000000 * 100);
    futimens(fd_, times);
  }

  bool Close() override {
    const int result = close(fd_);
    // Cleared even if close failed, so that the destructor does not close the same number again.
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

}  // namespace

std::string NativePath(const std::u16string& path) {
  std::string native = ToUtf8(path);
  // Replacing single bytes is sound in UTF-8, where a backslash byte is never part of a longer
  // character.
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

void PosixFileSystem::CreateFolder(const std::u16string& path) { mkdir(NativePath(path).c_str(), 0755); }

bool PosixFileSystem::GetAttributes(const std::u16string& path, uint32_t* attributes) {
  struct stat st;
  if (stat(NativePath(path).c_str(), &st) != 0) return false;
  *attributes = (S_ISDIR(st.st_mode) ? kAttributeDirectory : kAttributeArchive) |
                ((st.st_mode & S_IWUSR) ? 0 : kAttributeReadOnly);
  return true;
}

void PosixFileSystem::SetAttributes(const std::u16string& path, uint32_t attributes) {
  const std::string native = NativePath(path);
  if (attributes & kAttributeUnixExtension) {
    // The Unix mode sits in the upper 16 bits, and the mask drops the file type: 0x81A4 there is
    // octal 100644 and gives 0644. The read-only bit is not consulted in this case.
    chmod(native.c_str(), (attributes >> 16) & 07777);
    return;
  }
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return;
  mode_t mode = st.st_mode & 07777;
  // Read-only turns 0644 into 0444; clearing it gives the write bit back to the owner alone.
  mode = (attributes & kAttributeReadOnly) ? mode & ~mode_t{0222} : mode | S_IWUSR;
  chmod(native.c_str(), mode);
}

std::unique_ptr<OutputFile> PosixFileSystem::CreateOutputFile(const std::u16string& path, uint32_t* error) {
  const std::string native = NativePath(path);
  struct stat st;
  if (stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
    *error = EACCES;
    return nullptr;
  }
  const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    *error = static_cast<uint32_t>(errno);
    return nullptr;
  }
  return std::make_unique<PosixOutputFile>(fd);
}

FileByteSource::FileByteSource(const std::string& path) : fd_(open(path.c_str(), O_RDONLY)) {
  if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  struct stat st;
  fstat(fd_, &st);
  size_ = static_cast<uint64_t>(st.st_size);
}

FileByteSource::~FileByteSource() { close(fd_); }

// Repeats pread until the request is filled or the file ends. Reaching the end is no error: 20
// bytes asked for at offset 90 of a 100-byte file give kOk and a count of 10.
int FileByteSource::ReadAt(uint64_t offset, void* buffer, size_t size, size_t* read) {
  *read = 0;
  while (*read < size) {
    const ssize_t n = pread(fd_, static_cast<uint8_t*>(buffer) + *read, size - *read,
                            static_cast<off_t>(offset + *read));
    if (n < 0) return kErrorRead;
    if (n == 0) break;
    *read += static_cast<size_t>(n);
  }
  return kOk;
}

}  // namespace klp::extract::test
