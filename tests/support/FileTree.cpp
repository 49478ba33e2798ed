/*
 * Turns a folder tree into a flat list of entries sorted by path, and compares two such lists.
 * ReadTree loads each file's whole content into memory, and DescribeTree turns the entries into
 * text. ExpectSameTree compares the text first, for a readable failure, and then the bytes.
 */
#include "FileTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "FolderWalk.h"
#include "TestPaths.h"

namespace klp::test {
namespace {

void AddEntry(const FolderEntry& found, std::vector<TreeEntry>& out) {
  TreeEntry entry;
  entry.path = found.relative;
  entry.folder = found.IsFolder();
  entry.attributes = found.found.dwFileAttributes;
  // Joins the two halves of the FILETIME: high 1 and low 2 give 4294967298. The cast comes first
  // because a 32-bit value cannot be shifted by 32.
  entry.lastWrite = static_cast<uint64_t>(found.found.ftLastWriteTime.dwHighDateTime) << 32 |
                    found.found.ftLastWriteTime.dwLowDateTime;
  if (!entry.folder) entry.content = ReadFile(found.path);
  out.push_back(entry);
}

// FNV-1a: enough to tell two contents apart in a failure message.
uint64_t Checksum(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  // As a signed char, a byte from 0x80 up would be sign-extended and disturb the upper bits of the
  // hash.
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

}  // namespace

std::vector<TreeEntry> ReadTree(const std::wstring& root) {
  std::vector<TreeEntry> tree;
  WalkFolder(root, [&](const FolderEntry& found) {
    AddEntry(found, tree);
    return true;
  });
  // The system's listing order can differ between two folders; sorted lists can be compared index
  // by index.
  std::sort(tree.begin(), tree.end(), [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
  return tree;
}

std::vector<std::wstring> DescribeTree(const std::vector<TreeEntry>& tree, bool details) {
  std::vector<std::wstring> lines;
  for (const TreeEntry& entry : tree) {
    std::wostringstream line;
    line << entry.path;
    if (entry.folder) {
      line << L" folder";
    } else {
      line << L" " << entry.content.size() << L" bytes " << std::hex << Checksum(entry.content);
      // std::hex is still in force from the checksum, so attributes of 32 print as 20; std::dec
      // then makes the time decimal.
      if (details) line << L" attributes " << entry.attributes << std::dec << L" written " << entry.lastWrite;
    }
    lines.push_back(line.str());
  }
  return lines;
}

void ExpectSameTree(const std::wstring& actual, const std::wstring& expected, bool details) {
  const std::vector<TreeEntry> got = ReadTree(actual);
  const std::vector<TreeEntry> want = ReadTree(expected);
  // Without this, a missing or empty expected folder would match an equally empty actual one.
  EXPECT_FALSE(want.empty()) << "nothing to compare with in " << testing::PrintToString(expected);
  EXPECT_EQ(DescribeTree(got, details), DescribeTree(want, details));
  // The comparison above has already reported the difference, and the loop indexes both lists by
  // the same i.
  if (got.size() != want.size()) return;
  for (size_t i = 0; i < got.size(); ++i) {
    // EXPECT_TRUE on the comparison keeps whole file contents out of the failure message.
    EXPECT_TRUE(got[i].content == want[i].content) << testing::PrintToString(got[i].path);
  }
}

}  // namespace klp::test
