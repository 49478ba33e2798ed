/*
 * Turns the files of drive C: and two registry hives into a set of text lines, then compares two
 * such sets. The file and key walks both insert into the one set of the snapshot, where sorting
 * makes the order of the walk irrelevant. Size, checksum and value data are part of the line, so a
 * change of content shows as one line removed and another added. Differences drops the lines that
 * an allowed pattern matches.
 */
#include "MachineSnapshot.h"

#include <windows.h>

#include <cwctype>
#include <cstdio>

#include "FolderWalk.h"

namespace klp::test {
namespace {

// Folds the content into 64 bits, byte by byte; the multiplication wraps by design. A file that
// cannot be opened gives 0, as the walk must go on past it.
uint64_t Checksum(const std::wstring& path) {
  // Sharing read, write and delete lets files open that other processes hold for writing.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  uint64_t hash = 1469598103934665603ull;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    // Without the unsigned cast, bytes from 0x80 up would be sign-extended and flip the upper bits
    // of the hash too.
    for (DWORD i = 0; i < read; ++i) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
  }
  CloseHandle(file);
  return hash;
}

// A plain prefix test that ignores case: the folder must end in a backslash, or C:\windows would
// also match C:\windows2.
bool IsUnder(const std::wstring& path, const std::wstring& folder) {
  return path.size() >= folder.size() && _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0;
}

void WalkFiles(const std::wstring& root, std::set<std::wstring>& lines) {
  WalkFolder(root, [&](const FolderEntry& entry) {
    if (entry.IsFolder()) {
      lines.insert(L"file " + entry.path + L"\\");
      // Links (Wine's dosdevices, profile junctions) would walk in circles.
      return !(entry.found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    const uint64_t size = (static_cast<uint64_t>(entry.found.nFileSizeHigh) << 32) | entry.found.nFileSizeLow;
    wchar_t detail[64];
    // Files here are compared by size alone, so a rewrite of equal length does not show.
    if (IsUnder(entry.path, L"C:\\windows\\")) {
      _snwprintf(detail, 64, L" %llu", static_cast<unsigned long long>(size));
    } else {
      _snwprintf(detail, 64, L" %llu %016llx", static_cast<unsigned long long>(size),
                 static_cast<unsigned long long>(Checksum(entry.path)));
    }
    lines.insert(L"file " + entry.path + detail);
    return false;
  });
}

std::wstring Hex(const BYTE* data, DWORD size) {
  std::wstring text;
  wchar_t pair[4];
  for (DWORD i = 0; i < size; ++i) {
    _snwprintf(pair, 4, L"%02x", data[i]);
    text += pair;
  }
  return text;
}

// Adds a line for the key and each value it can read, then recurses into the subkeys. A key that
// cannot be opened adds nothing.
void WalkKey(HKEY root, const std::wstring& rootName, const std::wstring& path, std::set<std::wstring>& lines,
             int depth = 0) {
  if (depth > 32) return;
  HKEY key = nullptr;
  // Link keys (the current control set, the 32-bit view's class links) are
  // read as links, not followed: they lead to keys walked elsewhere, some
  // back up the tree.
  if (RegOpenKeyExW(root, path.empty() ? nullptr : path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | KEY_WOW64_64KEY,
                    &key) != ERROR_SUCCESS)
    return;
  const std::wstring name = rootName + (path.empty() ? L"" : L"\\" + path);
  lines.insert(L"key " + name);
  // Small buffers: the server copies as much as the caller offers.
  std::vector<wchar_t> valueName(16384);
  std::vector<BYTE> data(1024);
  for (DWORD i = 0;;) {
    DWORD nameLength = static_cast<DWORD>(valueName.size());
    DWORD dataLength = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LONG status = RegEnumValueW(key, i, valueName.data(), &nameLength, nullptr, &type, data.data(), &dataLength);
    // The call has put the needed size in dataLength. A value of 3000 bytes fails once, the buffer
    // grows to 3000, and the same index is read again because i moves on only after success.
    if (status == ERROR_MORE_DATA && dataLength > data.size()) {
      data.resize(dataLength);
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    ++i;
    wchar_t typeText[16];
    _snwprintf(typeText, 16, L"%lu", type);
    // A DWORD 1 named Start ends in "[Start]=4:01000000": type number, then the raw bytes in hex.
    lines.insert(L"value " + name + L"\\[" + std::wstring(valueName.data(), nameLength) + L"]=" + typeText + L":" +
                 Hex(data.data(), dataLength));
  }
  std::vector<std::wstring> subkeys;
  // Key names have at most 255 characters, plus the terminator.
  wchar_t subkey[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    const LONG status = RegEnumKeyExW(key, i, subkey, &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    subkeys.emplace_back(subkey, length);
  }
  // Names are collected first so that the key is closed before the recursion, which then holds one
  // open key at a time.
  RegCloseKey(key);
  for (const std::wstring& sub : subkeys)
    WalkKey(root, rootName, path.empty() ? sub : path + L"\\" + sub, lines, depth + 1);
}

}  // namespace

MachineSnapshot TakeSnapshot() {
  MachineSnapshot snapshot;
  WalkFiles(L"C:", snapshot.lines);
  WalkKey(HKEY_LOCAL_MACHINE, L"HKLM", L"", snapshot.lines);
  WalkKey(HKEY_CURRENT_USER, L"HKCU", L"", snapshot.lines);
  return snapshot;
}

bool MatchesPattern(const std::wstring& text, const std::wstring& pattern) {
  // Iterative glob with backtracking to the last "*".
  size_t t = 0, p = 0, star = std::wstring::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && std::towlower(pattern[p]) == std::towlower(text[t])) {
      ++p;
      ++t;
    } else if (star != std::wstring::npos) {
      // Let the last "*" take one more character and retry. With "a*bd" on "abcbd", the first "b"
      // fails at "c"; the star grows to "bc" and "bd" then matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  // The text is used up here; a pattern with anything but stars left over does not match.
  return p == pattern.size();
}

std::vector<std::wstring> Differences(const MachineSnapshot& before, const MachineSnapshot& after,
                                      const std::vector<AllowedChange>& allowed) {
  auto isAllowed = [&](const std::wstring& line) {
    for (const AllowedChange& change : allowed) {
      if (MatchesPattern(line, change.pattern)) return true;
    }
    return false;
  };
  std::vector<std::wstring> differences;
  for (const std::wstring& line : after.lines) {
    // Patterns see the bare line, before the "+ " or "- " is put in front.
    if (!before.lines.count(line) && !isAllowed(line)) differences.push_back(L"+ " + line);
  }
  for (const std::wstring& line : before.lines) {
    if (!after.lines.count(line) && !isAllowed(line)) differences.push_back(L"- " + line);
  }
  return differences;
}

}  // namespace klp::test
