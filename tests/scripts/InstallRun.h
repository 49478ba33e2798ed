// What the install tests share: running a packed test installer under a
// chosen file name, and reading back what an install left (registry values,
// shell folders, the stand-in payload's call log).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ProcessRun.h"
#include "StandIn.h"
#include "TestInstallers.h"

namespace klp::test {

using Lines = std::vector<std::string>;

inline const std::wstring kProduct = L"\u9752\u79be\u53cc\u6838\u6d4f\u89c8\u5668";  // 青禾双核浏览器
inline const std::wstring kProductKey = L"SOFTWARE\\Corvo";
inline const std::wstring kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvo";
// The install script's message when the payload cannot be written out.
inline const std::wstring kExtractionFailed =
    L"\u91ca\u653e\u6587\u4ef6\u65f6\u51fa\u73b0\u9519\u8bef\uff0c\u5b89\u88c5\u7a0b\u5e8f\u5c06\u7ec8\u6b62\uff01";
// Where the test prefix's stand-ins for netsh and the shell record.
inline constexpr wchar_t kNetshLog[] = L"C:\\klp-netsh.log";
inline constexpr wchar_t kExplorerLog[] = L"C:\\klp-explorer.log";

// Copies the test installer NAME of this build to `copy` (its file name
// steers the install) and runs it with `arguments`, answering boxes with
// `answer`; expects it to end by itself with code 0.
RunResult RunInstallerCopy(const wchar_t* name, const std::wstring& copy, const std::wstring& arguments = L"",
                           MessageBoxAnswer answer = Always(IDOK));
// The same for any installer file.
RunResult RunInstallerFile(const std::wstring& installer, const std::wstring& copy, const std::wstring& arguments = L"",
                           MessageBoxAnswer answer = Always(IDOK));

// Neither the product key (machine or user) nor the uninstall entry exists.
void ExpectNoProductRecords();

// The folder of the install transaction that the registry names while one
// is open; empty when none is.
std::wstring TransactionFolder();

// What is left of install transactions' folders in `parent` (files that
// were still in use) is marked for deletion at the next restart.
void ExpectTransactionFoldersGoAtTheRestart(const std::wstring& parent);

// The install folder holds one version: every file of `payload` (a whole
// payload folder) with that payload's content, and nothing else but the
// uninstaller's scripts and record; `waiting` are files that the next
// restart replaces (they may hold either content). The uninstall entry and
// AppPath name that version and folder, and the service is registered.
void ExpectOneVersion(const std::wstring& folder, const std::wstring& payload, const std::wstring& version,
                      const std::vector<std::wstring>& waiting = {});

// Today's local date as eight digits.
std::wstring Today();

// A registry value as "TYPE:data" (binary data as hex pairs, the strings of
// a multi-string each followed by "|"), or "-" when it is missing.
std::wstring Value(HKEY hive, const std::wstring& key, const std::wstring& name);
void SetValue(HKEY hive, const std::wstring& key, const std::wstring& name, const std::wstring& text);

// The lines that begin with `prefix`.
Lines LinesOf(const Lines& lines, const std::string& prefix);
// The same from the log, waiting a few seconds for the first: programs
// started without waiting record a little later.
Lines WaitForLines(const StandInLog& log, const std::string& prefix);
// Whether the run traced `text` (as a "qv " line).
bool HasLine(const std::vector<std::wstring>& lines, const std::wstring& text);
// How the stand-in program at `folder`\`relative` records a start with
// `arguments` (already quoted as the log quotes them) in its own folder.
std::string ProgramCall(const std::wstring& folder, const std::wstring& relative, const std::wstring& arguments);

}  // namespace klp::test
