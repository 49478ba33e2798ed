// Snapshots of a folder tree, to compare what the extractor wrote with what
// the 7-Zip tool wrote from the same archive.
#pragma once

#include <map>
#include <string>

#include "TestSupport.h"

namespace klp::extract::test {

struct TreeItem {
  bool isFolder = false;
  Bytes content;
  int64_t mtimeNs = 0;  // files only
  unsigned mode = 0;    // permission bits, files only
};

// Relative path (with "/") -> item, for everything below `root`.
std::map<std::string, TreeItem> SnapshotTree(const std::string& root);

// Empty when equal; otherwise a description of the first differences.
std::string CompareTrees(const std::map<std::string, TreeItem>& expected,
                         const std::map<std::string, TreeItem>& actual);

}  // namespace klp::extract::test
