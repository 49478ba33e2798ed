// A folder's tree as the tests compare it: every file and folder below it
// with what Windows reports about it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace klp::test {

struct TreeEntry {
  std::wstring path;  // relative to the root, "\\" between names
  bool folder = false;
  std::string content;     // files only
  DWORD attributes = 0;    // as GetFileAttributesW gives them
  uint64_t lastWrite = 0;  // FILETIME ticks
};

// Sorted by path; empty when the root does not exist.
std::vector<TreeEntry> ReadTree(const std::wstring& root);

// One line per entry: path, kind, size and a checksum of the content, and
// with `details` the attributes and the last-write time of files. Compared
// as lists, two trees show their differences line by line.
std::vector<std::wstring> DescribeTree(const std::vector<TreeEntry>& tree, bool details);

// The same entries with the same contents byte for byte (and with `details`
// the same attributes and times of files) below both roots.
void ExpectSameTree(const std::wstring& actual, const std::wstring& expected, bool details);

}  // namespace klp::test
