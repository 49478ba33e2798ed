// An install killed while it writes the payload, then started again on the
// same machine: the second run completes and leaves the whole payload and
// the product's records as a clean install does. A payload file held open
// by another program keeps the first run inside the extraction (the install
// script retries a file it cannot replace), so the kill lands there every
// time.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ChildProcess.h"
#include "FileTree.h"
#include "InstallRun.h"
#include "StandIn.h"
#include "TestInstallers.h"
#include "TestPaths.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

const std::wstring kInstallDir = ProgramFilesDir() + L"\\Corvo";

TEST(InterruptedInstallTest, KilledMidExtractionThenRunAgainLeavesACleanInstall) {
  StandInLog log;
  TempDir downloads;
  const std::wstring setup = downloads / L"CorvoSetup.exe";
  ASSERT_TRUE(CopyFileW((BuildDir() + L"\\test-installers\\install_silent.exe").c_str(), setup.c_str(), FALSE));
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, kInstallDir.c_str(), nullptr), ERROR_SUCCESS);
  {
    UniqueFileHandle held(CreateFileW((kInstallDir + L"\\CorvoLiveup.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(held);
    ChildProcess process(setup);
    ASSERT_TRUE(process.started());
    // Other payload files arrive while the held one is retried.
    WaitUntil([] { return ReadTree(kInstallDir).size() >= 3; }, 20000);
    Sleep(500);
    EXPECT_TRUE(process.Running()) << "still extracting";
    process.Kill();
  }
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName"), L"-") << "killed before the records";

  RunInstallerCopy(L"install_silent", setup);

  // Every payload file in place with its content; nothing left from the
  // interrupted run's retries beside them.
  std::map<std::wstring, std::string> installed;
  for (const TreeEntry& e : ReadTree(kInstallDir)) {
    if (!e.folder) installed[e.path] = e.content;
  }
  for (const TreeEntry& e : ReadTree(BuildDir() + L"\\payload")) {
    if (e.folder) continue;
    SCOPED_TRACE(testing::PrintToString(e.path));
    ASSERT_EQ(installed.count(e.path), 1u);
    EXPECT_TRUE(installed[e.path] == e.content);
  }
  for (const auto& [path, content] : installed) {
    EXPECT_EQ(path.find(L"JsZip"), std::wstring::npos) << testing::PrintToString(path);
  }
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"), L"REG_SZ:" + kInstallDir);
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), L"REG_SZ:" + kInstallDir);
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"),
            L"REG_SZ:\"" + kInstallDir + L"\\Uninstall.exe\"");
}

}  // namespace
}  // namespace klp::test
