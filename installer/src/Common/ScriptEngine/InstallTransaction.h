// An install as a transaction: the payload is written into a folder of the
// installer's own beside the install folder and checked there while the
// installed product keeps running; only then is the product stopped and the
// new files renamed into place, each live file they replace renamed into a
// backup folder first. Every step after the stage is a rename on one volume,
// so a failure renames everything back, and a journal in the same folder
// lets the next run finish or undo a commit that a kill or a power loss cut
// short. A user's browser is never left half one version, half another.
//
// The folder of the transaction (private: SYSTEM and Administrators only):
//   journal   what the commit is about to do, then that it did it
//   stage\    the payload as extracted, with the install folder's rights
//   backup\   the live files the commit replaced or removed
// HKLM\<product key> "InstallTransaction" names it until the transaction
// ends, so only an administrator can point a later run at a journal.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WinHandles.h"

namespace klp {

class InstallTransaction {
 public:
  enum class Outcome { kFailed, kDone, kDoneAtRestart };

  struct Interrupted {
    std::wstring note;           // what the cut-short commit was given
    std::wstring installFolder;  // where it committed to
    bool undone = false;         // rolled back, or finished
  };

  // Starts one for `installFolder` (which exists), its folder made beside
  // it on the same volume; nothing when that folder cannot be made.
  static std::unique_ptr<InstallTransaction> Begin(const std::wstring& installFolder, const std::wstring& productKey);

  // A transaction that an earlier run left behind: a commit that was cut
  // short is undone, one that completed is ended, a stage is removed.
  // Returns what a commit that had begun was about (so that the caller can
  // restore what it stopped), nothing when no commit had begun.
  static std::optional<Interrupted> Recover(const std::wstring& productKey);

  ~InstallTransaction();
  InstallTransaction(const InstallTransaction&) = delete;
  InstallTransaction& operator=(const InstallTransaction&) = delete;

  const std::wstring& StageFolder() const { return stage_; }

  // Renames what `stageRoot` (the stage folder or a folder in it) holds into
  // the install folder, and the live paths `removals` (relative to it) out of
  // it, every live file that is replaced or removed going to the backup
  // folder. The plan and `note` reach the journal on the disk first; then
  // `beforeMoves` runs (it stops the product). A live file that another
  // program holds without delete sharing is replaced at the next restart
  // (kDoneAtRestart). Any other failed rename renames everything back, ends
  // the transaction and gives kFailed.
  Outcome Commit(const std::wstring& stageRoot, const std::vector<std::wstring>& removals, const std::wstring& note,
                 const std::function<void()>& beforeMoves);

  // Ends it: after a commit the backups go, without one the stage goes (and
  // nothing live has changed). Files waiting for the restart stay until then.
  void End();

  // One rename of the commit, relative to the install folder.
  struct Step {
    enum Kind { kMove, kSwap, kRemove } kind;  // new only, replaces a live one, removes a live one
    std::wstring path;
  };

 private:
  InstallTransaction(std::wstring installFolder, std::wstring productKey, std::wstring folder);

  bool Journal(const std::string& lines);
  bool Plan(const std::wstring& relative, std::vector<Step>& steps) const;
  bool Apply(const Step& step);
  bool Undo();

  std::wstring installFolder_;
  std::wstring productKey_;
  std::wstring folder_;
  std::wstring stage_;
  std::wstring backup_;
  std::wstring stageRoot_;
  UniqueFileHandle journal_;
  std::vector<Step> steps_;
  std::vector<std::wstring> pending_;  // replaced at the restart, from stageRoot_
  bool committed_ = false;
  bool ended_ = false;
};

// A test seam: the milliseconds a test asks every staged file and every
// commit step to wait (KLP_TEST_STEP_PAUSE_MS), so that a kill lands inside
// them; 0 otherwise.
void PauseForTestStep();

}  // namespace klp
