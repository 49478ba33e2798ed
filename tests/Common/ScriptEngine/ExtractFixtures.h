// What the extraction tests share: the archives and oracle trees that
// fixtures/make-extract-fixtures made with 7zz at build time, and the trace
// lines of Lua_UnCompress7z.
#pragma once

#include <string>

#include "TestPaths.h"

namespace klp::test {

inline std::wstring ExtractFixture(const std::wstring& relative) {
  return BuildDir() + L"\\tests\\extract-fixtures\\" + relative;
}
inline std::wstring FixtureArchive(const std::wstring& name) { return ExtractFixture(L"archives\\" + name + L".7z"); }
// What `7zz x` unpacked from the archive NAME on Linux.
inline std::wstring OracleTree(const std::wstring& name) { return ExtractFixture(L"oracle\\" + name); }

namespace unpack {

inline std::wstring Starting(const std::wstring& source, const std::wstring& destination) {
  return L"qv UnCompress " + source + L" to " + destination + L" .\r\n";
}
inline std::wstring Succeeded() { return L"qv UnCompress successful.\r\n"; }
inline std::wstring Failed(int status) {
  return L"qv Fun:Lua_UnCompress7z, Description: UnCompress failed. [" + std::to_wstring(status) + L"] !\r\n";
}
inline std::wstring Missing(const std::wstring& path) {
  return L"qv Fun:Lua_UnCompress7z, Description:" + path + L" it's not exists!\r\n";
}
inline std::wstring NotLoaded(const wchar_t* function) {
  return L"qv Fun:" + std::wstring(function) + L" ,LoadResource failed!\r\n";
}

}  // namespace unpack
}  // namespace klp::test
