/*
 * Compares the files found in the payload folder with a fixed list, in both directions, so that a
 * stray file and a missing one both fail the test. Adding a file to the payload or removing one
 * means changing the list as well.
 */
#include <gtest/gtest.h>

#include <set>

#include "FolderWalk.h"
#include "StandIn.h"

namespace klp::test {
namespace {

// The folder is packed as it is: nothing of the build may stray into it.
TEST(PayloadLayoutTest, HoldsExactlyTheShippedFiles) {
  std::set<std::wstring> files;
  WalkFolder(PayloadDir(), [&](const FolderEntry& entry) {
    // Folders are left out of the set and count only through the files in them.
    if (!entry.IsFolder()) files.insert(entry.relative);
    return true;
  });
  const std::wstring v = L"" STANDIN_VERSION "\\";
  const std::set<std::wstring> expected = {
      L"CorvoLauncher.exe",
      L"Corvo.exe",
      L"CorvoSvr.exe",
      L"corvo_proxy.exe",
      L"CorvoLiveup.exe",
      L"Uninstall.exe",
      L"THIRD-PARTY-NOTICES.txt",
      L"func_helper.dll",
      L"ShellExt\\ShellExtCmd.exe",
      v + L"substat.dll",
      v + L"tools.exe",
      v + L"CadEditorX\\CADEditorLib.ocx",
      v + L"CadEditorX\\Hints\\Hints_en.txt",
      v + L"CadEditorX\\Hints\\Hints_zh.txt",
      v + L"CadEditorX\\lng\\Chinese.lng",
      v + L"CadEditorX\\lng\\English.lng",
  };
  // A plain truth check keeps both sets out of the failure message; the loops below name just the
  // files that differ.
  EXPECT_TRUE(files == expected);
  for (const std::wstring& file : files) {
    if (!expected.count(file)) ADD_FAILURE() << "unexpected " << WideToUtf8(file);
  }
  for (const std::wstring& file : expected) {
    if (!files.count(file)) ADD_FAILURE() << "missing " << WideToUtf8(file);
  }
}

}  // namespace
}  // namespace klp::test
