#include "InstallTransaction.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "DebugOutput.h"
#include "FolderSecurity.h"
#include "PathText.h"
#include "SmallFile.h"
#include "TextConvert.h"

namespace klp {
namespace {

constexpr wchar_t kPointerValue[] = L"InstallTransaction";
constexpr uint64_t kMaxJournalBytes = 16u << 20;
constexpr int kHeldRetries = 3;
constexpr DWORD kHeldRetryMs = 200;

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }
bool Exists(const std::wstring& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }
bool IsPlainFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool Rename(const std::wstring& from, const std::wstring& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), 0)) return true;
  const DWORD error = GetLastError();
  DebugLine(L"MoveFileExW %s -> %s failed: %d\r\n", from.c_str(), to.c_str(), error);
  SetLastError(error);
  return false;
}

// The folders of `relative` below `root`, made where missing.
void MakeParents(const std::wstring& root, const std::wstring& relative) {
  for (size_t slash = relative.find(L'\\'); slash != std::wstring::npos; slash = relative.find(L'\\', slash + 1)) {
    CreateDirectoryW(JoinPath(root, relative.substr(0, slash)).c_str(), nullptr);
  }
}

std::vector<std::wstring> Names(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  for (bool more = static_cast<bool>(find); more; more = FindNextFileW(find.get(), &found) != FALSE) {
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) names.push_back(found.cFileName);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Removes `folder` with what it holds but the files in `keep`; what cannot
// go now, and folders that stay because of kept files, go at the restart,
// after the files have been renamed away (the system works through its
// list in order).
void RemoveAllBut(const std::wstring& folder, const std::set<std::wstring>& keep) {
  for (const std::wstring& name : Names(folder)) {
    const std::wstring path = JoinPath(folder, name);
    if (keep.count(path) != 0) continue;
    if (IsPlainFolder(Attributes(path))) {
      RemoveAllBut(path, keep);
    } else {
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileW(path.c_str())) MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
  }
  if (!RemoveDirectoryW(folder.c_str())) MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

std::string Line(const char* kind, const std::wstring& value) { return std::string(kind) + '\t' + WideToUtf8(value) + '\n'; }

const char* KindName(InstallTransaction::Step::Kind kind) {
  switch (kind) {
    case InstallTransaction::Step::kMove: return "move";
    case InstallTransaction::Step::kSwap: return "swap";
    case InstallTransaction::Step::kRemove: return "remove";
  }
  return "";
}

std::optional<std::wstring> ReadPointer(const std::wstring& productKey) {
  wchar_t folder[MAX_PATH * 2] = L"";
  DWORD size = sizeof folder;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, productKey.c_str(), kPointerValue, RRF_RT_REG_SZ, nullptr, folder, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(folder);
}

bool WritePointer(const std::wstring& productKey, const std::wstring& folder) {
  UniqueRegKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, productKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.receive(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExW(key.get(), kPointerValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                        static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// The value goes, and the product key with it when the value was all it
// held (a first install that failed leaves no key behind).
void ErasePointer(const std::wstring& productKey) {
  UniqueRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, productKey.c_str(), 0, KEY_SET_VALUE | KEY_QUERY_VALUE, key.receive()) !=
      ERROR_SUCCESS) {
    return;
  }
  RegDeleteValueW(key.get(), kPointerValue);
  DWORD subkeys = 1, values = 1;
  if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr) == ERROR_SUCCESS &&
      subkeys == 0 && values == 0) {
    key.reset();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, productKey.c_str());
  }
}

}  // namespace

void PauseForTestStep() {
  static const DWORD pause = [] {
    wchar_t text[16] = L"";
    if (!GetEnvironmentVariableW(L"KLP_TEST_STEP_PAUSE_MS", text, 16)) return DWORD{0};
    return static_cast<DWORD>(std::min(wcstoul(text, nullptr, 10), 10000ul));
  }();
  if (pause != 0) Sleep(pause);
}

InstallTransaction::InstallTransaction(std::wstring installFolder, std::wstring productKey, std::wstring folder)
    : installFolder_(std::move(installFolder)),
      productKey_(std::move(productKey)),
      folder_(std::move(folder)),
      stage_(folder_ + L"\\stage"),
      backup_(folder_ + L"\\backup"),
      stageRoot_(stage_) {}

InstallTransaction::~InstallTransaction() { End(); }

std::unique_ptr<InstallTransaction> InstallTransaction::Begin(const std::wstring& installFolder,
                                                              const std::wstring& productKey) {
  const std::wstring install = WithoutTrailingSeparator(installFolder);
  const std::wstring folder = CreateUniquePrivateFolder(ParentFolder(install), L"cvt");
  if (folder.empty()) return nullptr;
  std::unique_ptr<InstallTransaction> t(new InstallTransaction(install, productKey, folder));
  t->journal_.reset(CreateFileW((folder + L"\\journal").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!t->journal_ || !CreateInstallRightsFolder(t->stage_) || !WritePointer(productKey, folder) ||
      !t->Journal(Line("install", install))) {
    KLP_REPORT_FAILURE(L"The install's own folder could not be prepared!");
    return nullptr;  // the destructor removes the folder
  }
  DebugLine(L"Staging the install of %s in %s\r\n", install.c_str(), t->stage_.c_str());
  PauseForTestStep();
  return t;
}

bool InstallTransaction::Journal(const std::string& lines) {
  DWORD written = 0;
  // On the disk before anything it announces happens: a power loss leaves
  // the journal ahead of the renames, never behind them.
  return WriteFile(journal_.get(), lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) &&
         written == lines.size() && FlushFileBuffers(journal_.get());
}

bool InstallTransaction::Plan(const std::wstring& relative, std::vector<Step>& steps) const {
  for (const std::wstring& name : Names(JoinPath(stageRoot_, relative))) {
    if (name.find_first_of(L"\r\n\t") != std::wstring::npos) return false;  // the journal could not say it
    const std::wstring path = JoinPath(relative, name);
    const DWORD live = Attributes(JoinPath(installFolder_, path));
    if (live == INVALID_FILE_ATTRIBUTES) {
      steps.push_back({Step::kMove, path});  // a whole new folder moves in one rename
    } else if (IsPlainFolder(live) && IsPlainFolder(Attributes(JoinPath(stageRoot_, path)))) {
      if (!Plan(path, steps)) return false;
    } else {
      steps.push_back({Step::kSwap, path});
    }
  }
  return true;
}

InstallTransaction::Outcome InstallTransaction::Commit(const std::wstring& stageRoot,
                                                       const std::vector<std::wstring>& removals,
                                                       const std::wstring& note,
                                                       const std::function<void()>& beforeMoves) {
  stageRoot_ = WithoutTrailingSeparator(stageRoot);
  steps_.clear();
  bool planned = Plan(L"", steps_);
  for (const std::wstring& removal : removals) {
    if (removal.empty() || removal.find_first_of(L"\r\n\t") != std::wstring::npos) continue;
    if (Exists(JoinPath(installFolder_, removal))) steps_.push_back({Step::kRemove, removal});
  }
  std::string plan = Line("stage", stageRoot_) + Line("note", note);
  for (const Step& step : steps_) plan += Line(KindName(step.kind), step.path);
  plan += "begin\n";
  if (!planned || !CreateDirectoryW(backup_.c_str(), nullptr) || !Journal(plan)) {
    KLP_REPORT_FAILURE(L"The install's commit could not be planned!");
    steps_.clear();
    End();
    return Outcome::kFailed;
  }

  if (beforeMoves) beforeMoves();
  PauseForTestStep();
  for (const Step& step : steps_) {
    if (!Apply(step)) {
      DebugLine(L"The install could not replace %s: everything goes back.\r\n", step.path.c_str());
      End();
      return Outcome::kFailed;
    }
    PauseForTestStep();
  }
  // Moved files keep the rights of the folder they were staged in.
  for (const Step& step : steps_) {
    if (step.kind != Step::kRemove) InheritParentRights(JoinPath(installFolder_, step.path));
  }
  // The files are in place either way; a journal that says less only makes
  // a later run undo the commit when this one is cut short.
  if (!Journal("committed\n")) KLP_REPORT_FAILURE(L"The install's journal could not be finished!");
  committed_ = true;
  DebugLine(L"Committed the install of %s: %d renames, %d at the next restart\r\n", installFolder_.c_str(),
            static_cast<int>(steps_.size()), static_cast<int>(pending_.size()));
  return pending_.empty() ? Outcome::kDone : Outcome::kDoneAtRestart;
}

bool InstallTransaction::Apply(const Step& step) {
  const std::wstring live = JoinPath(installFolder_, step.path);
  const std::wstring staged = JoinPath(stageRoot_, step.path);
  const std::wstring backup = JoinPath(backup_, step.path);
  if (step.kind == Step::kMove) return Rename(staged, live);
  MakeParents(backup_, step.path);
  // A hold of a moment (a scanner looking at the file) is waited out.
  bool renamed = Rename(live, backup);
  for (int retry = 0; !renamed && retry < kHeldRetries && GetLastError() == ERROR_SHARING_VIOLATION; ++retry) {
    Sleep(kHeldRetryMs);
    renamed = Rename(live, backup);
  }
  if (!renamed) {
    const DWORD error = GetLastError();
    if (step.kind == Step::kRemove) return true;  // an old file that stays is no reason to stop
    // Held by another program without delete sharing (a scanner, another
    // user's reader): the system replaces it at the next restart, as
    // installers have always done with files in use.
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
        IsPlainFolder(Attributes(staged)) ||
        !Journal(Line("pending", step.path)) ||
        !MoveFileExW(staged.c_str(), live.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) {
      return false;
    }
    DebugLine(L"%s is in use: it is replaced at the next restart\r\n", live.c_str());
    pending_.push_back(step.path);
    return true;
  }
  return step.kind == Step::kRemove || Rename(staged, live);
}

bool InstallTransaction::Undo() {
  bool restored = true;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    const std::wstring live = JoinPath(installFolder_, step->path);
    const std::wstring staged = JoinPath(stageRoot_, step->path);
    const std::wstring backup = JoinPath(backup_, step->path);
    // Each rename is undone only when it happened, so an undo that is cut
    // short itself can run again.
    if (step->kind != Step::kRemove && !Exists(staged) && Exists(live)) restored &= Rename(live, staged);
    if (step->kind != Step::kMove && Exists(backup)) restored &= Rename(backup, live);
  }
  // Replacements waiting for the restart find nothing to rename once the
  // stage is gone.
  pending_.clear();
  committed_ = false;
  return restored;
}

void InstallTransaction::End() {
  if (ended_) return;
  ended_ = true;
  if (!committed_ && !steps_.empty()) {
    // An undo that could not put everything back keeps its journal for the
    // next run.
    if (!Undo()) return;
  }
  std::set<std::wstring> keep;
  for (const std::wstring& path : pending_) keep.insert(JoinPath(stageRoot_, path));
  journal_.reset();
  // What cannot go now (a replaced program that still runs from the backup)
  // goes at the restart.
  RemoveAllBut(folder_, keep);
  ErasePointer(productKey_);
}

std::optional<InstallTransaction::Interrupted> InstallTransaction::Recover(const std::wstring& productKey) {
  const std::optional<std::wstring> folder = ReadPointer(productKey);
  if (!folder) return std::nullopt;
  std::string journal;
  // Only a folder of ours is trusted: an administrator's registry names it,
  // and a link there is no folder of ours.
  if (!IsPlainFolder(Attributes(*folder)) || !ReadSmallFile(*folder + L"\\journal", kMaxJournalBytes, journal)) {
    DebugLine(L"The install left %s without a journal\r\n", folder->c_str());
    ErasePointer(productKey);
    return std::nullopt;
  }
  std::unique_ptr<InstallTransaction> t(new InstallTransaction(L"", productKey, *folder));
  bool begun = false;
  std::wstring note;
  size_t start = 0;
  for (size_t end; (end = journal.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = journal.substr(start, end - start);
    const size_t tab = line.find('\t');
    const std::string kind = line.substr(0, tab);
    const std::wstring value = tab == std::string::npos ? L"" : Utf8ToWide(line.substr(tab + 1));
    if (kind == "install") t->installFolder_ = value;
    if (kind == "stage") t->stageRoot_ = value;
    if (kind == "note") note = value;
    if (kind == "move") t->steps_.push_back({Step::kMove, value});
    if (kind == "swap") t->steps_.push_back({Step::kSwap, value});
    if (kind == "remove") t->steps_.push_back({Step::kRemove, value});
    if (kind == "pending") t->pending_.push_back(value);
    if (kind == "begin") begun = true;
    if (kind == "committed") t->committed_ = true;
  }
  if (t->installFolder_.empty()) begun = false;
  if (!begun) t->steps_.clear();  // staged only: nothing live was touched
  Interrupted found{note, t->installFolder_, begun && !t->committed_};
  DebugLine(L"An earlier install left %s: %s\r\n", folder->c_str(),
            !begun ? L"its stage is removed" : found.undone ? L"its commit is undone" : L"its commit is finished");
  t->End();
  if (!begun) return std::nullopt;
  return found;
}

}  // namespace klp
