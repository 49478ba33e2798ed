/*
 * Turns a folder tree into a sorted map and reports how two such maps differ. SnapshotTree reads
 * each file whole, together with its time and permission bits, and CompareTrees works on the maps
 * alone without touching the disk. The report has one line per difference, so an empty string
 * means the trees match.
 */
#include "TreeCompare.h"

#include <sys/stat.h>

#include <filesystem>

namespace klp::extract::test {

std::map<std::string, TreeItem> SnapshotTree(const std::string& root) {
  std::map<std::string, TreeItem> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    TreeItem item;
    struct stat st;
    lstat(path.c_str(), &st);
    item.isFolder = S_ISDIR(st.st_mode);
    // Folders keep the default time and mode, which CompareTrees does not look at.
    if (!item.isFolder) {
      item.content = ReadAll(path);
      item.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      item.mode = st.st_mode & 07777;
    }
    // Cuts off the root and one slash, so root must come without a trailing slash: "/tmp/a/b/c"
    // under "/tmp/a" becomes "b/c".
    tree[path.substr(root.size() + 1)] = std::move(item);
  }
  return tree;
}

std::string CompareTrees(const std::map<std::string, TreeItem>& expected,
                         const std::map<std::string, TreeItem>& actual) {
  std::string report;
  for (const auto& [path, want] : expected) {
    const auto it = actual.find(path);
    if (it == actual.end()) {
      report += "missing: " + path + "\n";
      continue;
    }
    const TreeItem& got = it->second;
    if (got.isFolder != want.isFolder) {
      report += "kind differs: " + path + "\n";
    } else if (!want.isFolder) {
      if (got.content != want.content) {
        // Ends at the first differing byte or at the end of the shorter content: "abc" against
        // "abcd" gives 3.
        size_t at = 0;
        while (at < got.content.size() && at < want.content.size() && got.content[at] == want.content[at]) ++at;
        report += "content differs: " + path + " (sizes " + std::to_string(want.content.size()) + "/" +
                  std::to_string(got.content.size()) + ", first at " + std::to_string(at) + ")\n";
      }
      if (got.mtimeNs != want.mtimeNs) report += "mtime differs: " + path + "\n";
      if (got.mode != want.mode) report += "mode differs: " + path + "\n";
    }
  }
  for (const auto& [path, item] : actual) {
    if (!expected.count(path)) report += "unexpected: " + path + "\n";
  }
  return report;
}

}  // namespace klp::extract::test
