// Small helpers the extraction tests share: temporary folders, whole-file
// reads and writes, running the 7-Zip tool, text conversion, test payloads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klp::extract::test {

using Bytes = std::vector<uint8_t>;

std::string ToUtf8(const std::u16string& text);
std::u16string ToUtf16(const std::string& text);

// A fresh folder under the system temp folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Bytes ReadAll(const std::string& path);
void WriteAll(const std::string& path, const Bytes& bytes);
void MakeDirs(const std::string& path);
void RemoveTree(const std::string& path);

// Runs the 7-Zip command line tool with `args`; its output goes to a log in
// the temp folder. Returns the exit code.
int Run7z(const std::vector<std::string>& args);

// Deterministic payloads. Code-like bytes are random but full of x86 CALL/JMP
// opcodes and ARM/PPC/SPARC branch words with small targets, so every branch
// filter has something to convert.
Bytes RandomBytes(size_t size, uint64_t seed);
Bytes TextBytes(size_t size, uint64_t seed);
Bytes CodeLikeBytes(size_t size, uint64_t seed);

}  // namespace klp::extract::test
