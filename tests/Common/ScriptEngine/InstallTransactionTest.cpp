// The install transaction on a small install folder of the test's own: a
// commit's renames, a held file replaced at the restart, a failed rename
// that puts everything back, and what the next run makes of a transaction
// that a kill left on the disk (journals written here as a cut-short run
// leaves them).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FileTree.h"
#include "InstallTransaction.h"
#include "PendingRenames.h"
#include "RegistryRead.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

constexpr wchar_t kKey[] = L"SOFTWARE\\KLPTest\\InstallTransaction";

using Files = std::vector<std::pair<std::wstring, std::string>>;

void Write(const std::wstring& root, const Files& files) {
  for (const auto& [path, content] : files) {
    for (size_t slash = path.find(L'\\'); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
      CreateDirectoryW((root + L"\\" + path.substr(0, slash)).c_str(), nullptr);
    }
    WriteFile(root + L"\\" + path, content);
  }
}

Files Read(const std::wstring& root) {
  Files files;
  for (const TreeEntry& e : ReadTree(root)) {
    if (!e.folder) files.emplace_back(e.path, e.content);
  }
  return files;
}

std::wstring Pointer() { return ReadRegString(HKEY_LOCAL_MACHINE, kKey, L"InstallTransaction").value_or(L""); }

const Files kOld = {{L"a.txt", "old a"}, {L"gone.txt", "old gone"}, {L"keep.txt", "the user's"}, {L"sub\\b.txt", "old b"}};
const Files kStaged = {{L"a.txt", "new a"}, {L"fresh\\d.txt", "new d"}, {L"sub\\b.txt", "new b"}, {L"sub\\c.txt", "new c"}};
const Files kNew = {{L"a.txt", "new a"},       {L"fresh\\d.txt", "new d"}, {L"keep.txt", "the user's"},
                    {L"sub\\b.txt", "new b"}, {L"sub\\c.txt", "new c"}};

class InstallTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
    Write(install, kOld);
    ForgetPendingRenames();
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
    ForgetPendingRenames();
  }

  std::unique_ptr<InstallTransaction> Staged(const Files& staged = kStaged) {
    auto t = InstallTransaction::Begin(install, kKey);
    EXPECT_TRUE(t);
    if (t) Write(t->StageFolder(), staged);
    return t;
  }

  TempDir root;
  const std::wstring install = root / L"App";
};

TEST_F(InstallTransactionTest, CommitRenamesTheStageInAndTheReplacedFilesOutUntilTheEnd) {
  auto t = Staged();
  ASSERT_TRUE(t);
  const std::wstring folder = Pointer();
  EXPECT_EQ(folder.substr(0, root.path().size()), root.path()) << "beside the install folder";
  EXPECT_EQ(Read(install), kOld) << "staging changes nothing live";
  int stops = 0;
  EXPECT_EQ(t->Commit(t->StageFolder(), {L"gone.txt", L"missing.txt"}, L"", [&] { ++stops; }),
            InstallTransaction::Outcome::kDone);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(Read(install), kNew);
  EXPECT_EQ(ReadFile(folder + L"\\backup\\gone.txt"), "old gone");
  t->End();
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(Pointer(), L"");
}

TEST_F(InstallTransactionTest, EndingWithoutACommitChangesNothingLive) {
  auto t = Staged();
  ASSERT_TRUE(t);
  const std::wstring folder = Pointer();
  t.reset();
  EXPECT_EQ(Read(install), kOld);
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(Pointer(), L"");
}

// Held without delete sharing: the file cannot be renamed, so the system
// replaces it at the next restart from the stage, which keeps it until then.
TEST_F(InstallTransactionTest, AFileHeldWithoutDeleteSharingIsReplacedAtTheRestart) {
  UniqueFileHandle held(
      CreateFileW((install + L"\\a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  auto t = Staged();
  ASSERT_TRUE(t);
  const std::wstring staged = t->StageFolder() + L"\\a.txt";
  EXPECT_EQ(t->Commit(t->StageFolder(), {}, L"", nullptr), InstallTransaction::Outcome::kDoneAtRestart);
  t->End();
  held.reset();
  EXPECT_EQ(ReadFile(install + L"\\a.txt"), "old a");
  EXPECT_EQ(ReadFile(install + L"\\sub\\c.txt"), "new c");
  EXPECT_EQ(ReadFile(staged), "new a") << "kept for the restart";
  const std::vector<PendingRename> pending = PendingRenames();
  ASSERT_FALSE(pending.empty());
  EXPECT_EQ(pending[0].source, L"\\??\\" + staged);
  EXPECT_EQ(pending[0].target, L"!\\??\\" + install + L"\\a.txt");
  EXPECT_EQ(Pointer(), L"");
}

// A rename that fails for another reason (here a held file that a staged
// folder would replace) puts back every rename made before it.
TEST_F(InstallTransactionTest, AFailedRenamePutsEverythingBack) {
  WriteFile(install + L"\\z.txt", "old z");
  UniqueFileHandle held(
      CreateFileW((install + L"\\z.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  Files staged = kStaged;
  staged.emplace_back(L"z.txt\\inner.txt", "a folder now");
  auto t = Staged(staged);
  ASSERT_TRUE(t);
  const std::wstring folder = Pointer();
  EXPECT_EQ(t->Commit(t->StageFolder(), {L"gone.txt"}, L"", nullptr), InstallTransaction::Outcome::kFailed);
  held.reset();
  Files expected = kOld;
  expected.emplace_back(L"z.txt", "old z");
  EXPECT_EQ(Read(install), expected);
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(Pointer(), L"");
}

// What a run killed at each point leaves, and what the next run makes of it.
TEST_F(InstallTransactionTest, TheNextRunUndoesACutShortCommitAndFinishesACompletedOne) {
  const std::wstring folder = root / L"cvt1.tmp";
  const std::string head = "install\t" + WideToUtf8(install) + "\n";
  const std::string plan = "stage\t" + WideToUtf8(folder + L"\\stage") +
                           "\nnote\tservice\nswap\ta.txt\nmove\tfresh\nremove\tgone.txt\nbegin\n";
  const struct {
    const char* what;
    std::string journal;
    Files stage, backup, live;  // the disk as the kill left it
    bool found, undone;
    Files after;
  } cases[] = {
      {"staged only", head, {{L"a.txt", "new a"}}, {}, kOld, false, false, kOld},
      {"killed during the commit", head + plan, {{L"fresh\\d.txt", "new d"}}, {{L"a.txt", "old a"}},
       {{L"a.txt", "new a"}, {L"gone.txt", "old gone"}, {L"keep.txt", "the user's"}, {L"sub\\b.txt", "old b"}},
       true, true, kOld},
      {"killed after the commit", head + plan + "committed\n", {}, {{L"a.txt", "old a"}, {L"gone.txt", "old gone"}},
       {{L"a.txt", "new a"}, {L"fresh\\d.txt", "new d"}, {L"keep.txt", "the user's"}, {L"sub\\b.txt", "old b"}},
       true, false,
       {{L"a.txt", "new a"}, {L"fresh\\d.txt", "new d"}, {L"keep.txt", "the user's"}, {L"sub\\b.txt", "old b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    CreateDirectoryW((folder + L"\\stage").c_str(), nullptr);
    CreateDirectoryW((folder + L"\\backup").c_str(), nullptr);
    WriteFile(folder + L"\\journal", c.journal);
    Write(folder + L"\\stage", c.stage);
    Write(folder + L"\\backup", c.backup);
    for (const auto& [path, content] : Read(install)) DeleteFileW((install + L"\\" + path).c_str());
    RemoveDirectoryW((install + L"\\fresh").c_str());
    Write(install, c.live);
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"InstallTransaction", REG_SZ, folder.c_str(),
                              static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);

    const auto found = InstallTransaction::Recover(kKey);
    ASSERT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(found->note, L"service");
      EXPECT_EQ(found->installFolder, install);
      EXPECT_EQ(found->undone, c.undone);
    }
    EXPECT_EQ(Read(install), c.after);
    EXPECT_FALSE(Exists(folder));
    EXPECT_EQ(Pointer(), L"");
  }
  // A name in the registry without a journal of ours is forgotten, its
  // folder left alone.
  CreateDirectoryW(folder.c_str(), nullptr);
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"InstallTransaction", REG_SZ, folder.c_str(),
                  static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  EXPECT_FALSE(InstallTransaction::Recover(kKey).has_value());
  EXPECT_TRUE(Exists(folder));
  EXPECT_EQ(Pointer(), L"");
}

}  // namespace
}  // namespace klp::test
