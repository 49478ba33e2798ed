// Script functions that read, write and delete registry values and keys.
// Keys are opened without a WOW64 view flag: the 32-bit installer sees the
// 32-bit view, so HKLM\Software paths are redirected on 64-bit Windows.
#include <windows.h>

#include <lua.h>

#include <optional>
#include <string>
#include <vector>

#include "DebugOutput.h"
#include "HexPairs.h"
#include "ProcAddress.h"
#include "ScriptArgs.h"
#include "ScriptFunctions.h"
#include "WinHandles.h"

using namespace klp;

namespace {

// Also for reading: the scripts' keys are opened the same way everywhere.
constexpr REGSAM kAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr DWORD kKeyNameChars = 256;

// Exact names only; any other text gives no key, and every call made with
// it fails.
HKEY RootKey(const std::wstring& name) {
  if (name == L"HKCR") return HKEY_CLASSES_ROOT;
  if (name == L"HKCU") return HKEY_CURRENT_USER;
  if (name == L"HKLM") return HKEY_LOCAL_MACHINE;
  if (name == L"HKU") return HKEY_USERS;
  if (name == L"HKCC") return HKEY_CURRENT_CONFIG;
  return nullptr;
}

LONG SetValue(HKEY key, const std::wstring& name, DWORD type, const void* data, size_t bytes) {
  return RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(bytes));
}

LONG SetText(HKEY key, const std::wstring& name, const std::wstring& text) {
  return SetValue(key, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

// The data argument is read according to the type text; an unknown type
// writes nothing. A value is written whole or not at all.
LONG WriteValue(lua_State* L, HKEY key, const std::wstring& name, const std::wstring& type) {
  if (type == L"REG_SZ") {
    const std::optional<std::wstring> text = args::TryExpandPath(args::Text(L, 5));
    return text ? SetText(key, name, *text) : ERROR_INSUFFICIENT_BUFFER;
  }
  if (type == L"REG_EXPAND_SZ") {
    // Kept unexpanded, and stored as REG_SZ: readers see the percent signs.
    return SetText(key, name, args::Text(L, 5));
  }
  if (type == L"REG_DWORD") {
    const DWORD value = args::Unsigned(L, 5);
    return SetValue(key, name, REG_DWORD, &value, sizeof value);
  }
  if (type == L"REG_BINARY") {
    const std::vector<uint8_t> bytes = HexPairsToBytes(args::Text(L, 5));
    return SetValue(key, name, REG_BINARY, bytes.data(), bytes.size());
  }
  return ERROR_SUCCESS;
}

using DeleteKeyEx = LONG(WINAPI*)(HKEY parent, LPCWSTR subKey, REGSAM view, DWORD reserved);

LONG DeleteEmptyKey(HKEY parent, const wchar_t* subKey) {
  // Looked up once: systems before Vista x64 do not have it. Advapi32 is one
  // of the program's imports, so the address stays valid.
  static const auto deleteKeyEx = GetProc<DeleteKeyEx>(GetModuleHandleW(L"Advapi32.dll"), "RegDeleteKeyExW");
  if (deleteKeyEx) return deleteKeyEx(parent, subKey, 0, 0);
  return RegDeleteKeyW(parent, subKey);
}

// Depth first: a key is deleted once nothing is left below it. The first
// error ends the walk.
LONG DeleteTree(HKEY parent, const wchar_t* subKey) {
  UniqueRegKey key;
  LONG status = RegOpenKeyExW(parent, subKey, 0, kAccess, key.receive());
  if (status != ERROR_SUCCESS) return status;
  for (;;) {
    wchar_t child[kKeyNameChars] = L"";
    DWORD childChars = kKeyNameChars;
    status = RegEnumKeyExW(key.get(), 0, child, &childChars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return status;
    status = DeleteTree(key.get(), child);
    if (status != ERROR_SUCCESS) return status;
  }
  key.reset();
  return DeleteEmptyKey(parent, subKey);
}

// An empty subkey (or one of separators only) names the root itself: its
// whole contents would go before the last step fails. Never walk it.
bool NamesTheRoot(const std::wstring& subKey) {
  return subKey.find_first_not_of(L"\\") == std::wstring::npos;
}

void DeleteKey(const std::wstring& rootName, const std::wstring& subKey) {
  UniqueRegKey root;
  const LONG opened = RegOpenKeyExW(RootKey(rootName), nullptr, 0, kAccess, root.receive());
  if (opened != ERROR_SUCCESS) {
    DebugLine(L"OpenKey %s failed, errcode: %ld\r\n", rootName.c_str(), opened);
    return;
  }
  const LONG status = NamesTheRoot(subKey) ? ERROR_INVALID_PARAMETER : DeleteTree(root.get(), subKey.c_str());
  if (status != ERROR_SUCCESS) DebugLine(L"DeleteSubKey %s failed, errcode: %ld", subKey.c_str(), status);
}

void DeleteValue(const std::wstring& rootName, const std::wstring& subKey, const std::wstring& name) {
  UniqueRegKey key;
  if (RegOpenKeyExW(RootKey(rootName), subKey.c_str(), 0, kAccess, key.receive()) != ERROR_SUCCESS) return;
  RegDeleteValueW(key.get(), name.c_str());
  DebugLine(L"Delete Value %s, %s, %s", rootName.c_str(), subKey.c_str(), name.c_str());
}

}  // namespace

int Lua_RegQuery(lua_State* L) {
  UniqueRegKey key;
  if (RegOpenKeyExW(RootKey(args::Text(L, 1)), args::Text(L, 2).c_str(), 0, kAccess, key.receive()) != ERROR_SUCCESS) {
    return results::Nil(L);
  }
  const std::wstring name = args::Text(L, 3);
  DWORD type = REG_NONE;  // stays so for a missing value
  DWORD bytes = 0;
  RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // One unit more than the data fills: a value stored without its
    // terminator still ends inside the buffer.
    std::vector<wchar_t> text((bytes + 1) / sizeof(wchar_t) + 1, L'\0');
    DWORD size = bytes;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS) {
      return results::Nil(L);
    }
    return results::Text(L, text.data());
  }
  if (type == REG_DWORD) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS) {
      return results::Nil(L);
    }
    return results::Number(L, value);
  }
  return results::Nil(L);
}

int Lua_RegAdd(lua_State* L) {
  UniqueRegKey key;
  if (RegCreateKeyExW(RootKey(args::Text(L, 1)), args::Text(L, 2).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      kAccess, nullptr, key.receive(), nullptr) != ERROR_SUCCESS) {
    return results::Boolean(L, true);
  }
  const std::wstring name = args::Text(L, 3);
  // An existing value is kept unless the script asks to overwrite it.
  const bool write = args::Flag(L, 6) ||
                     RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND;
  // A value that could not be stored whole is a failure, never a shorter value.
  if (write && WriteValue(L, key.get(), name, args::Text(L, 4)) != ERROR_SUCCESS) {
    DebugLine(L"Lua_RegAdd %s could not be written\r\n", name.c_str());
    return results::Boolean(L, false);
  }
  return results::Boolean(L, true);
}

int Lua_RegDel(lua_State* L) {
  if (lua_gettop(L) == 2) {
    DeleteKey(args::Text(L, 1), args::Text(L, 2));
  } else {
    DeleteValue(args::Text(L, 1), args::Text(L, 2), args::Text(L, 3));
  }
  return results::Boolean(L, true);
}
