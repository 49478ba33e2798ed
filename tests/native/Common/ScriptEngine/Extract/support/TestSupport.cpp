/*
 * Supplies what the extraction tests stand on: conversion between UTF-8 and UTF-16, file and
 * folder handling, a blocking run of the 7-Zip tool, and repeatable payloads. File helpers throw
 * when a read or write fails, while RemoveTree swallows file system errors because TempDir calls
 * it from its destructor. The payload makers share one small generator, so the same size and seed
 * give the same bytes on each run. CodeLikeBytes starts from the output of RandomBytes and then
 * plants branch instructions over it.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Utf8Append.h"

extern char** environ;

namespace klp::extract::test {

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A surrogate pair becomes one code point: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600.
    // The unit after a high surrogate is taken as its low half, and a high surrogate at the very
    // end is passed on alone.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    klp::test::AppendUtf8(c, out);
  }
  return out;
}

std::u16string ToUtf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    // The mask keeps the payload bits of the lead byte: 1F for one extra byte, 0F for two, 07 for
    // three. The input must be complete UTF-8, as the loop below reads the extra bytes without a
    // check.
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) c = c << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    i += 1 + extra;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path() / "extract-test-XXXXXX";
  // mkdtemp replaces the six X characters in place, so the real folder name can be read from the
  // pattern only after this call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() { RemoveTree(path_); }

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators hand over raw bytes; formatted input would skip white space.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  // Read-only files and folders must not keep the tree alive.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a folder only at the next increment, so giving the owner access here
    // comes in time for its contents to be listed and removed.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path, ignored);
}

// Gives -1 both when the tool cannot be started and when a signal ends it. The call blocks until
// the tool is done.
int Run7z(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {SEVEN_ZIP_PATH, "-bd", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  // These pointers lead into the strings of argv, which must not grow or change from here until
  // the spawn.
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const std::string log = std::filesystem::temp_directory_path() / "extract-test-7zz.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Actions run in the order they were added, so standard error joins standard output after that
  // already goes to the log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid;
  const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

struct Rng {
  uint64_t state;
  uint64_t Next() {  // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

}  // namespace

Bytes RandomBytes(size_t size, uint64_t seed) {
  Rng rng{seed};
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(rng.Next() >> 24);
  return out;
}

Bytes TextBytes(size_t size, uint64_t seed) {
  static const char* const kWords[] = {"install ", "the ", "files ", "into ", "a folder ",
                                       "setup\r\n", "registry ", "value ", "0123 ", "done.\r\n"};
  Rng rng{seed};
  Bytes out;
  out.reserve(size);
  while (out.size() < size) {
    // The size test inside the loop cuts the last word short, so the result has exactly the
    // requested size.
    for (const char* c = kWords[rng.Next() % 10]; *c && out.size() < size; ++c) out.push_back(static_cast<uint8_t>(*c));
  }
  return out;
}

Bytes CodeLikeBytes(size_t size, uint64_t seed) {
  Rng rng{seed};
  Bytes out = RandomBytes(size, seed ^ 0x5555);
  // Each step needs at most eight bytes, which the condition keeps in range; a shorter buffer
  // stays purely random. The cases that align i only move it back, by three at most, and the step
  // adds at least four, so the loop still advances: 13 becomes 12, then 16 or more.
  for (size_t i = 0; i + 8 <= size; i += 4 + rng.Next() % 13) {
    const uint32_t near = static_cast<uint32_t>(rng.Next() % 0x40000);
    switch (rng.Next() % 6) {
      case 0:  // x86 CALL / JMP rel32, and a Jcc (0F 8x)
      case 1:
        out[i] = rng.Next() & 1 ? 0xE8 : 0xE9;
        out[i + 1] = static_cast<uint8_t>(near);
        out[i + 2] = static_cast<uint8_t>(near >> 8);
        out[i + 3] = static_cast<uint8_t>(near >> 16);
        // The x86 branch filter converts only operands whose top byte is 00 or FF, so random bytes
        // alone would seldom trigger it.
        out[i + 4] = rng.Next() & 1 ? 0x00 : 0xFF;
        break;
      case 2:
        out[i] = 0x0F;
        out[i + 1] = 0x80 | (rng.Next() & 0xF);
        break;
      case 3:  // ARM BL (little endian, 0xEB in the top byte) on a word boundary
        i &= ~size_t{3};
        out[i] = static_cast<uint8_t>(near);
        out[i + 1] = static_cast<uint8_t>(near >> 8);
        out[i + 2] = 0;
        out[i + 3] = 0xEB;
        break;
      case 4:  // PPC "bl" (big endian 0x48..01) and ARM64 BL (0x94 top byte)
        i &= ~size_t{3};
        out[i] = 0x48;
        out[i + 1] = 0;
        out[i + 2] = static_cast<uint8_t>(near >> 8);
        out[i + 3] = 0x01;
        out[i + 4] = static_cast<uint8_t>(near);
        out[i + 5] = static_cast<uint8_t>(near >> 8);
        out[i + 6] = 0;
        out[i + 7] = 0x94;
        break;
      default:  // ARM Thumb BL pair (F000 F800 pattern)
        i &= ~size_t{1};
        out[i] = static_cast<uint8_t>(near >> 11);
        out[i + 1] = 0xF0;
        out[i + 2] = static_cast<uint8_t>(near);
        out[i + 3] = 0xF8;
        break;
    }
  }
  return out;
}

}  // namespace klp::extract::test
