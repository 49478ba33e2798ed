// Where the test programs find the build's files under Wine.
#pragma once

#include <functional>
#include <string>

namespace klp::test {

// An environment variable of this process; empty when it is not set.
std::wstring Env(const wchar_t* name);
// Sets (or, with nullptr, removes) an environment variable of this process
// while it lives; programs started meanwhile inherit it.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const wchar_t* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::wstring name_;
  std::wstring previous_;
  bool hadPrevious_;
};
// A time limit of a test, stretched by KLP_TEST_TIME_SCALE (a whole number;
// the emulated test machine runs programs several times slower).
unsigned long ScaledWait(unsigned long ms);
// Asks `done` every 50 ms until it holds or the (stretched) time is up; the
// last answer.
bool WaitUntil(const std::function<bool()>& done, unsigned long ms);
// The program-files folder of this build's width: an installer of it
// installs there (on 64-bit Windows the 32-bit build's is the (x86) one).
std::wstring ProgramFilesDir();
// The build folder of this architecture (Windows form, Z:\...).
std::wstring BuildDir();
// The repository (Windows form).
std::wstring SourceDir();
// A fixture program or library of the build (tests/fixtures: recorder.exe, ...).
std::wstring FixturePath(const wchar_t* name);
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
// Makes the folder if needed and gives every account full control of it,
// as another account could have left it (Wine keeps that as the folder's
// mode, so programs read it back). False when it could not.
bool LetEveryoneChange(const std::wstring& folder);
// A shell folder of this user (CSIDL_...).
std::wstring ShellFolder(int csidl);
// A resource of a program file as stored in it; empty when it has none.
std::string ProgramResource(const std::wstring& file, const wchar_t* type, const wchar_t* name);

}  // namespace klp::test
