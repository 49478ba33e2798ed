/*
 * Reads registry values in two ways. ReadRegValue queries the stored bytes through a key it opens,
 * while the text, number and list readers use RegGetValueW, which checks the type and supplies
 * missing terminators. GetValue grows its buffer until a text or list fits, and SplitMultiString
 * cuts a list apart as a separate step that works on any such bytes. A failed read comes back as
 * an absent value or nullopt, without the error code.
 */
#include "RegistryRead.h"

#include "WinHandles.h"

namespace klp::test {
namespace {

// RegGetValueW of a value of the types `flags` allows, whatever its size.
std::optional<std::vector<BYTE>> GetValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD flags) {
  std::vector<BYTE> data(256);
  for (;;) {
    // Set anew each round, because RegGetValueW overwrites it with the size it needs. The value
    // may grow between two calls, hence a loop and not a single retry.
    DWORD size = static_cast<DWORD>(data.size());
    const LSTATUS status = RegGetValueW(root, key.c_str(), name.c_str(), flags, nullptr, data.data(), &size);
    if (status == ERROR_MORE_DATA) {
      data.resize(size + sizeof(wchar_t));  // room for the terminator RegGetValueW adds to texts
      continue;
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    // Shrinks the buffer to the bytes returned, which for texts include the terminators.
    data.resize(size);
    return data;
  }
}

}  // namespace

RegValue ReadRegValue(HKEY root, const std::wstring& key, const std::wstring& name) {
  RegValue value;
  UniqueRegKey opened;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, opened.receive()) != ERROR_SUCCESS) return value;
  DWORD size = 0;
  // The null buffer asks for the type and size only.
  if (RegQueryValueExW(opened.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
    return value;
  }
  value.present = true;
  value.bytes.resize(size);
  RegQueryValueExW(opened.get(), name.c_str(), nullptr, nullptr, value.bytes.data(), &size);
  value.bytes.resize(size);
  return value;
}

std::optional<std::wstring> ReadRegString(HKEY root, const std::wstring& key, const std::wstring& name) {
  const auto data = GetValue(root, key, name, RRF_RT_REG_SZ);
  if (!data) return std::nullopt;
  // Up to the first terminator, as a C string reads it.
  const auto* text = reinterpret_cast<const wchar_t*>(data->data());
  // The size counts the terminator: the text ab comes as 6 bytes, so 3 units, and ends up with
  // length 2.
  const size_t units = data->size() / sizeof(wchar_t);
  size_t length = 0;
  while (length < units && text[length]) ++length;
  return std::wstring(text, length);
}

std::optional<DWORD> ReadRegDword(HKEY root, const std::wstring& key, const std::wstring& name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::vector<std::wstring>> ReadRegMultiString(HKEY root, const std::wstring& key,
                                                            const std::wstring& name) {
  const auto data = GetValue(root, key, name, RRF_RT_REG_MULTI_SZ);
  if (!data) return std::nullopt;
  return SplitMultiString(*data);
}

std::vector<std::wstring> SplitMultiString(const std::vector<BYTE>& bytes) {
  const auto* text = reinterpret_cast<const wchar_t*>(bytes.data());
  const size_t units = bytes.size() / sizeof(wchar_t);
  std::vector<std::wstring> texts;
  for (size_t at = 0; at < units;) {
    size_t end = at;
    while (end < units && text[end]) ++end;
    texts.emplace_back(text + at, end - at);
    // Steps over one terminator. The units a 0 0 b 0 0 give a, an empty text, b and another empty
    // text, and only that last one is dropped below.
    at = end + 1;
  }
  // The list ends with an empty text (its second terminator).
  if (!texts.empty() && texts.back().empty()) texts.pop_back();
  return texts;
}

namespace {
LSTATUS OpenForReading(HKEY root, const std::wstring& key) {
  UniqueRegKey opened;
  return RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, opened.receive());
}
}  // namespace

bool RegKeyExists(HKEY root, const std::wstring& key) { return OpenForReading(root, key) == ERROR_SUCCESS; }

// A key that refuses access, for example, makes both this and RegKeyExists false.
bool RegKeyAbsent(HKEY root, const std::wstring& key) { return OpenForReading(root, key) == ERROR_FILE_NOT_FOUND; }

}  // namespace klp::test
