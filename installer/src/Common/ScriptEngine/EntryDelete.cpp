#include "EntryDelete.h"

#include <string>

#include "DebugOutput.h"
#include "PathText.h"

namespace klp {
namespace {

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// "\\?\C:\x" is "C:\x" and "\\?\UNC\host\share" is "\\host\share": the
// same place in the form paths are compared in.
std::wstring WithoutLongPrefix(const std::wstring& path) {
  if (StartsWith(path, kLongUncPrefix)) return L"\\\\" + path.substr(wcslen(kLongUncPrefix));
  if (StartsWith(path, kLongPrefix)) return path.substr(wcslen(kLongPrefix));
  return path;
}

// Asks a path function that reports the size it needs until the answer fits.
template <typename Ask>
std::wstring Grown(Ask ask) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ask(text.data(), static_cast<DWORD>(text.size()));
    if (length == 0) return {};
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(length + 1);
  }
}

std::wstring FullPath(const std::wstring& path) {
  return Grown([&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
}

// Wine expands no short name after a "\\?\" prefix: a path that fits
// goes without it.
std::wstring LongPath(const std::wstring& full) {
  const std::wstring asked = full.size() < MAX_PATH ? full : SystemPath(full);
  return Grown([&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(asked.c_str(), buffer, size); });
}

// The full path with long names, which is what the system gives as a
// handle's own path. The last step may not exist (a pattern, a name just
// deleted): then only the folder above it gets its long names.
std::wstring ActualPath(const std::wstring& path) {
  std::wstring full = WithoutLongPrefix(FullPath(path));
  if (full.empty()) return WithoutLongPrefix(path);
  full = WithoutTrailingSeparator(full);
  std::wstring found = LongPath(full);
  if (!found.empty()) return WithoutLongPrefix(found);
  const std::wstring parent = ParentFolder(full);
  if (parent.empty()) return full;
  found = LongPath(parent);
  if (found.empty()) return full;
  return JoinPath(WithoutLongPrefix(found), FileName(full));
}

std::wstring FinalPath(HANDLE handle) {
  return WithoutLongPrefix(Grown([&](wchar_t* buffer, DWORD size) {
    return GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }));
}

// Names on the system's volumes compare without case.
bool SamePlace(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The object's path on its volume ("\folder\file"), as the handle reached it.
std::wstring NameOnVolume(HANDLE handle) {
  std::wstring buffer(sizeof(FILE_NAME_INFO) / sizeof(wchar_t) + 32768, L'\0');
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, static_cast<DWORD>(buffer.size() * sizeof(wchar_t)))) {
    return {};
  }
  return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

bool OnDriveOf(HANDLE handle, const std::wstring& actual) {
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD serial = 0;
  return GetFileInformationByHandle(handle, &info) &&
         GetVolumeInformationW(actual.substr(0, 3).c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) &&
         info.dwVolumeSerialNumber == serial;
}

// Whether the handle's object is at `actual`: its final path, or, where the
// system cannot give one (Wine, past MAX_PATH), its path on its volume, on
// the drive that `actual` names.
bool InPlace(HANDLE handle, const std::wstring& actual) {
  const std::wstring final = FinalPath(handle);
  if (!final.empty()) return SamePlace(final, actual);
  const bool onDrive = actual.size() > 3 && actual[1] == L':' && actual[2] == L'\\';
  return onDrive && OnDriveOf(handle, actual) && SamePlace(NameOnVolume(handle), actual.substr(2));
}

// The attributes a handle may set: the rest describe the object.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY;

bool SetAttributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // zero times stay as they are
  basic.FileAttributes = attributes & kSettableAttributes;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

bool IsMissing(uint32_t error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Whether the folder above an entry that could not be opened is where its
// path says: a file held by its own program past a link is refused like
// any other, so nobody schedules its deletion by that name.
bool ParentIsInPlace(const EntryPath& path) {
  const std::wstring parent = ParentFolder(path.actual);
  UniqueFileHandle folder(CreateFileW(SystemPath(parent).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return folder && InPlace(folder.get(), parent);
}

}  // namespace

std::wstring SystemPath(const std::wstring& actual) {
  if (StartsWith(actual, kLongPrefix)) return actual;
  if (StartsWith(actual, L"\\\\")) return kLongUncPrefix + actual.substr(2);
  return kLongPrefix + actual;
}

EntryPath EntryPath::Of(const std::wstring& path) { return {path, ActualPath(path)}; }

EntryPath EntryPath::Child(const std::wstring& name) const { return {JoinPath(given, name), JoinPath(actual, name)}; }

EntryHandle EntryHandle::Open(const EntryPath& path) {
  EntryHandle entry;
  const std::wstring name = SystemPath(path.actual);
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // The link itself, never what it points at; a folder as well as a file.
  constexpr DWORD kFlags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
  // Changing the attributes is only needed for a read-only file, and a file
  // may let its owner delete it without letting them change them.
  for (const DWORD access : {DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, DELETE | FILE_READ_ATTRIBUTES}) {
    entry.handle_.reset(CreateFileW(name.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, kFlags, nullptr));
    if (entry.handle_ || GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  if (!entry.handle_) {
    entry.error_ = GetLastError();
    if (!IsMissing(entry.error_) && !ParentIsInPlace(path)) {
      entry.elsewhere_ = true;
      entry.error_ = kErrorThroughLink;
    }
    return entry;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(entry.handle_.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
      !InPlace(entry.handle_.get(), path.actual)) {
    // A link on the way (or a handle that cannot say where it is): what
    // was opened is not what the path names.
    entry.handle_.reset();
    entry.elsewhere_ = true;
    entry.error_ = kErrorThroughLink;
    return entry;
  }
  entry.attributes_ = tag.FileAttributes;
  return entry;
}

bool EntryHandle::Delete() {
  const bool readOnly = (attributes_ & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly && !SetAttributes(handle_.get(), attributes_ & ~FILE_ATTRIBUTE_READONLY)) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (SetFileInformationByHandle(handle_.get(), FileDispositionInfo, &disposition, sizeof disposition)) return true;
  const DWORD error = GetLastError();
  if (readOnly) SetAttributes(handle_.get(), attributes_);  // it stays, so as it was
  SetLastError(error);
  return false;
}

void DeleteEntry(const EntryPath& path, const DeleteErrorHandler& onError) {
  EntryHandle entry = EntryHandle::Open(path);
  if (entry.elsewhere()) {
    DebugLine(L"Not deleted, the path passes through a link: %s", path.given.c_str());
    if (onError) onError(path.given, kErrorThroughLink);
    return;
  }
  uint32_t error = entry.error();
  if (entry.opened() && !entry.Delete()) error = GetLastError();
  if (error != 0 && !IsMissing(error) && onError) onError(path.given, error);
}

}  // namespace klp
