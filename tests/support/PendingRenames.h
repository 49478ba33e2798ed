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
// Removes the whole list (a test's clean-up: nothing restarts here).
void ForgetPendingRenames();

}  // namespace klp::test
