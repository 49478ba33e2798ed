// What a release ships, read back the way Windows reads it: the version
// resources of our programs (both builds' installers and uninstallers, and a
// signed release build), and a signed, time-stamped release build that
// installs and leaves its signed uninstaller with the third-party notices.
// tests/scripts/sign-release-builds packs and verifies the signed builds as
// the run starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "InstallRun.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {
namespace {

// The shipped configuration's product identity.
const std::wstring kVersion = L"7.0.6.18";
const std::wstring kCompany = L"Qinghe Software Example Co., Ltd.";
const std::wstring kCopyright = L"Copyright (C) 2026 Qinghe Software Example Co., Ltd.";
const std::wstring kSetup = L"\u5b89\u88c5\u7a0b\u5e8f";      // 安装程序
const std::wstring kUninstaller = L"\u5378\u8f7d\u7a0b\u5e8f";  // 卸载程序

std::wstring ReleaseDir() {
  const std::wstring dir = Env(L"KLP_RELEASE_DIR");
  EXPECT_FALSE(dir.empty()) << "run by tests/scripts/sign-release-builds";
  return dir;
}

// The build root (the parent of this architecture's build folder).
std::wstring BuildRoot() { return BuildDir() + L"\\.."; }

struct VersionInfo {
  WORD numbers[4] = {};
  std::map<std::wstring, std::wstring> strings;
};

// Reads a file's version resource with the calls Explorer's Details tab
// makes; the strings of its first translation.
bool ReadVersionInfo(const std::wstring& file, VersionInfo& info) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof(*fixed))
    return false;
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  info.numbers[0] = HIWORD(fixed->dwFileVersionMS);
  info.numbers[1] = LOWORD(fixed->dwFileVersionMS);
  info.numbers[2] = HIWORD(fixed->dwFileVersionLS);
  info.numbers[3] = LOWORD(fixed->dwFileVersionLS);
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof(*translation))
    return false;
  wchar_t block[64];
  swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language, translation->codePage);
  for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
                              L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    wchar_t* value = nullptr;
    if (VerQueryValueW(data.data(), (std::wstring(block) + name).c_str(), reinterpret_cast<void**>(&value), &length) &&
        value)
      info.strings[name] = std::wstring(value, wcsnlen(value, length));
  }
  return true;
}

TEST(ReleasePackageTest, OurProgramsDescribeThemselves) {
  const struct {
    std::wstring file;
    std::wstring role;
    std::wstring fileName;
  } cases[] = {
      {BuildRoot() + L"\\out\\CorvoSetup.exe", kSetup, L"CorvoSetup.exe"},
      {BuildRoot() + L"\\out\\x86_64\\CorvoSetup.exe", kSetup, L"CorvoSetup.exe"},
      {BuildRoot() + L"\\i686\\payload\\Uninstall.exe", kUninstaller, L"Uninstall.exe"},
      {BuildRoot() + L"\\x86_64\\payload\\Uninstall.exe", kUninstaller, L"Uninstall.exe"},
      {ReleaseDir() + L"\\release.exe", kSetup, L"release.exe"},
      {ReleaseDir() + L"\\verified\\Uninstall.exe", kUninstaller, L"Uninstall.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.file));
    VersionInfo info;
    ASSERT_TRUE(ReadVersionInfo(c.file, info)) << "no version resource";
    EXPECT_EQ(info.numbers[0], 7);
    EXPECT_EQ(info.numbers[1], 0);
    EXPECT_EQ(info.numbers[2], 6);
    EXPECT_EQ(info.numbers[3], 18);
    const std::map<std::wstring, std::wstring> expected = {
        {L"CompanyName", kCompany},
        {L"FileDescription", kProduct + L" " + c.role},
        {L"FileVersion", kVersion},
        {L"InternalName", c.fileName.substr(0, c.fileName.size() - 4)},
        {L"LegalCopyright", kCopyright},
        {L"OriginalFilename", c.fileName},
        {L"ProductName", kProduct},
        {L"ProductVersion", kVersion},
    };
    for (const auto& [name, value] : expected) {
      EXPECT_EQ(WideToUtf8(info.strings[name]), WideToUtf8(value)) << WideToUtf8(name);
    }
  }
}

// The signature follows the payload resource in the file; the install reads
// the payload all the same and leaves the uninstaller that the packer signed.
TEST(ReleasePackageTest, SignedReleaseInstallsItsSignedUninstaller) {
  TempDir downloads;
  RunInstallerFile(ReleaseDir() + L"\\release.exe", downloads / L"CorvoSetup.exe");
  const std::wstring folder = ProgramFilesDir() + L"\\Corvo";
  const std::string uninstaller = ReadFile(folder + L"\\Uninstall.exe");
  EXPECT_FALSE(uninstaller.empty());
  EXPECT_TRUE(uninstaller == ReadFile(ReleaseDir() + L"\\verified\\Uninstall.exe"))
      << "the installed uninstaller is not the signed one";
  EXPECT_EQ(ReadFile(folder + L"\\THIRD-PARTY-NOTICES.txt"), ReadFile(BuildDir() + L"\\payload\\THIRD-PARTY-NOTICES.txt"));
}

}  // namespace
}  // namespace klp::test
