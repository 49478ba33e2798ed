// Where the test programs find the build's files under Wine.
#pragma once

#include <string>

namespace klp::test {

// The build folder of this architecture (Windows form, Z:\...).
std::wstring BuildDir();
// The repository (Windows form).
std::wstring SourceDir();
// A new empty folder under the prefix's temp folder, removed by its owner.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

void WriteFile(const std::wstring& path, const std::string& bytes);
std::string ReadFile(const std::wstring& path);
bool Exists(const std::wstring& path);
// A shell folder of this user (CSIDL_...).
std::wstring ShellFolder(int csidl);
// A resource of a program file as stored in it; empty when it has none.
std::string ProgramResource(const std::wstring& file, const wchar_t* type, const wchar_t* name);

}  // namespace klp::test
