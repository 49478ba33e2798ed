// Reading the registry back after a program wrote it: a value as stored, a
// text, a number, a list of texts, whether a key exists.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace klp::test {

// A value exactly as stored (RegQueryValueExW): no terminator added, no
// variables expanded.
struct RegValue {
  bool present = false;  // the key and the value exist
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};
RegValue ReadRegValue(HKEY root, const std::wstring& key, const std::wstring& name);

// A REG_SZ value (or a REG_EXPAND_SZ one, expanded) as RegGetValueW reads
// it; nothing when it is missing or of another type. An empty name is the
// key's default value.
std::optional<std::wstring> ReadRegString(HKEY root, const std::wstring& key, const std::wstring& name);
// A REG_DWORD value.
std::optional<DWORD> ReadRegDword(HKEY root, const std::wstring& key, const std::wstring& name);
// A REG_MULTI_SZ value: its texts in order, empty ones inside the list
// included (only the list's own closing terminator ends it).
std::optional<std::vector<std::wstring>> ReadRegMultiString(HKEY root, const std::wstring& key,
                                                            const std::wstring& name);
// The texts of REG_MULTI_SZ data.
std::vector<std::wstring> SplitMultiString(const std::vector<BYTE>& bytes);

// The key opens for reading.
bool RegKeyExists(HKEY root, const std::wstring& key);
// The key is not there at all: opening it finds nothing (a key that exists
// but cannot be opened is not absent).
bool RegKeyAbsent(HKEY root, const std::wstring& key);

}  // namespace klp::test
