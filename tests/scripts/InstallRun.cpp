/*
 * Starts packed installers as child processes and turns what they leave behind into plain strings
 * and lists that tests compare directly. A run goes from RunInstallerCopy through RunInstallerFile
 * to RunExpectingZero; afterwards the checks read the registry, the folder tree, the pending
 * restart operations or the log. Registry checks on data go through Value, whose text form puts
 * type and data into one comparison. The Expect functions record non-fatal failures, so one call
 * can report several differences. Nothing is cached here: each call sees the machine as it is at
 * that moment.
 */
#include "InstallRun.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "FileTree.h"
#include "FolderWalk.h"
#include "PendingRenames.h"
#include "RegistryRead.h"
#include "TestInstallers.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {
std::wstring Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t text[16];
  swprintf(text, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

// The result begins with the type, so a number stored as a string does not compare equal to the
// same number stored as a DWORD. A missing value's "-" cannot be confused with data, since the
// other results begin with "REG_" or "type ".
std::wstring Value(HKEY hive, const std::wstring& key, const std::wstring& name) {
  const RegValue value = ReadRegValue(hive, key, name);
  if (!value.present) return L"-";
  const std::vector<BYTE>& data = value.bytes;
  switch (value.type) {
    case REG_SZ: {
      std::vector<std::wstring> texts = SplitMultiString(data);
      return L"REG_SZ:" + (texts.empty() ? std::wstring() : texts[0]);
    }
    case REG_DWORD: {
      DWORD number = 0;
      // Copies at most four bytes: shorter data leaves the high bytes zero, and longer data cannot
      // overrun the number. The bytes DC 05 00 00 give "REG_DWORD:1500".
      std::copy_n(data.begin(), std::min(data.size(), sizeof number), reinterpret_cast<BYTE*>(&number));
      return L"REG_DWORD:" + std::to_wstring(number);
    }
    case REG_MULTI_SZ: {
      std::wstring joined = L"REG_MULTI_SZ:";
      for (const std::wstring& text : SplitMultiString(data)) joined += text + L"|";
      return joined;
    }
    case REG_BINARY: {
      std::wstring hex = L"REG_BINARY:";
      for (BYTE byte : data) {
        wchar_t pair[4];
        swprintf(pair, 4, L"%02x", byte);
        hex += pair;
      }
      return hex;
    }
    default:
      return L"type " + std::to_wstring(value.type);
  }
}

void SetValue(HKEY hive, const std::wstring& key, const std::wstring& name, const std::wstring& text) {
  // The size is in bytes and counts the terminator, so "abc" is stored as 8 bytes. A failed
  // assertion leaves only this function; the calling test goes on.
  ASSERT_EQ(RegSetKeyValueW(hive, key.c_str(), name.c_str(), REG_SZ, text.c_str(),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

Lines LinesOf(const Lines& lines, const std::string& prefix) {
  Lines found;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

Lines WaitForLines(const StandInLog& log, const std::string& prefix) {
  // Up to 100 reads, 100 ms apart, make about ten seconds. The first read with a match is
  // returned, so lines written later are not in it; a timeout gives an empty list, not a failure.
  for (int i = 0; i < 100; ++i) {
    Lines found = LinesOf(log.Lines(), prefix);
    if (!found.empty()) return found;
    Sleep(100);
  }
  return {};
}

bool HasLine(const std::vector<std::wstring>& lines, const std::wstring& text) {
  return std::find(lines.begin(), lines.end(), L"qv " + text) != lines.end();
}

RunResult RunInstallerCopy(const wchar_t* name, const std::wstring& copy, const std::wstring& arguments,
                           MessageBoxAnswer answer) {
  return RunInstallerFile(TestInstallerPath(name), copy, arguments, std::move(answer));
}

RunResult RunInstallerFile(const std::wstring& installer, const std::wstring& copy, const std::wstring& arguments,
                           MessageBoxAnswer answer) {
  // FALSE lets the copy replace an earlier one, so a test can install repeatedly under the same
  // file name.
  CopyFileW(installer.c_str(), copy.c_str(), FALSE);
  std::wstring commandLine = L"\"" + copy + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  return RunExpectingZero(commandLine, std::move(answer), 120000);
}

void ExpectNoProductRecords() {
  const struct {
    HKEY hive;
    const std::wstring& key;
  } keys[] = {{HKEY_LOCAL_MACHINE, kProductKey}, {HKEY_CURRENT_USER, kProductKey}, {HKEY_LOCAL_MACHINE, kUninstallKey}};
  for (const auto& k : keys) EXPECT_TRUE(RegKeyAbsent(k.hive, k.key)) << testing::PrintToString(k.key);
}

std::wstring TransactionFolder() {
  const std::wstring value = Value(HKEY_LOCAL_MACHINE, kProductKey, L"InstallTransaction");
  // 7 is the length of "REG_SZ:". A missing value ("-") or one of another type gives the empty
  // string.
  return value.rfind(L"REG_SZ:", 0) == 0 ? value.substr(7) : L"";
}

void ExpectTransactionFoldersGoAtTheRestart(const std::wstring& parent) {
  const std::vector<std::wstring> deletions = PendingDeletions();
  for (const FolderEntry& left : FindEntries(parent, L"cvt*")) {
    EXPECT_NE(std::find(deletions.begin(), deletions.end(), L"\\??\\" + left.path), deletions.end())
        << WideToUtf8(left.path) << " stays";
  }
}

void ExpectOneVersion(const std::wstring& folder, const std::wstring& payload, const std::wstring& version,
                      const std::vector<std::wstring>& waiting) {
  std::map<std::wstring, std::string> expected;
  for (const TreeEntry& e : ReadTree(payload)) {
    if (!e.folder) expected[e.path] = e.content;
  }
  for (const TreeEntry& e : ReadTree(folder)) {
    if (e.folder || e.path == L"Uninst.dar0" || e.path == L"Uninst.dar1" || e.path == L"Uninst.lst") continue;
    const auto found = expected.find(e.path);
    if (found == expected.end()) {
      ADD_FAILURE() << "not of " << WideToUtf8(version) << ": " << WideToUtf8(e.path);
      continue;
    }
    // Waiting excuses different content only: the file must still be there, or it stays in the
    // expected map and is reported as missing.
    const bool mayWait = std::find(waiting.begin(), waiting.end(), e.path) != waiting.end();
    EXPECT_TRUE(mayWait || e.content == found->second) << "another version's " << WideToUtf8(e.path);
    expected.erase(found);
  }
  for (const auto& [path, content] : expected) ADD_FAILURE() << "missing " << WideToUtf8(path);
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), L"REG_SZ:" + version);
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), L"REG_SZ:" + folder);
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"), L"REG_SZ:" + folder);
  EXPECT_TRUE(ServiceInstalled());
}

std::string ProgramCall(const std::wstring& folder, const std::wstring& relative, const std::wstring& arguments) {
  const std::wstring path = folder + L"\\" + relative;
  // The name and working folder are split at the last backslash of the joined path, so a program
  // in a subfolder is expected to run in that subfolder, not in the install folder.
  return WideToUtf8(path.substr(path.rfind(L'\\') + 1)) + " main(" + WideToUtf8(arguments) + ") cwd=" +
         RecordedText(path.substr(0, path.rfind(L'\\')));
}

}  // namespace klp::test
