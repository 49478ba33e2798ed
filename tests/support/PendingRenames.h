// The renames and deletions that MoveFileEx(..., MOVEFILE_DELAY_UNTIL_REBOOT)
// queued for the next restart (the Session Manager's
// PendingFileRenameOperations), as NT paths ("\??\C:\...").
#pragma once

#include <string>
#include <vector>

namespace klp::test {

struct PendingRename {
  std::wstring source;
  std::wstring target;  // empty: the source is deleted
};

// In the order they were queued; empty when nothing is.
std::vector<PendingRename> PendingRenames();
// The sources of the deletions among them, in order.
std::vector<std::wstring> PendingDeletions();
// The sources and targets among them that lie inside `folder` (its own
// form, with or without a final backslash; compared as Windows compares
// names, through the NT prefix and the replace mark "!").
std::vector<std::wstring> PendingPathsIn(const std::wstring& folder);
// Removes the whole list (a test's clean-up: nothing restarts here).
void ForgetPendingRenames();

}  // namespace klp::test
