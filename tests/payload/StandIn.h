// Running the stand-in payload's programs the way the installer does and
// reading back the lines that they record.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {

// The payload folder of this build, and a whole payload of an older version
// built beside it.
std::wstring PayloadDir();
std::wstring OlderPayloadDir();
// Where the payload records when CORVO_STANDIN_LOG is not set (services).
std::wstring DefaultLogPath();

// A fresh log of one test: CORVO_STANDIN_LOG names it while it lives.
class StandInLog {
 public:
  StandInLog();
  std::vector<std::string> Lines() const;
  const std::wstring& path() const { return path_; }

 private:
  TempDir dir_;
  std::wstring path_;
  ScopedEnv env_;
};

// A library loaded by path, as the install script's bridge loads it, with
// its exports looked up by their plain names.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}
  ~LoadedLibrary() {
    if (module_) FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  bool loaded() const { return module_ != nullptr; }
  template <typename Fn>
  Fn Get(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

// Whether the browser's service (the stand-in CorvoSvr.exe -i) is registered.
bool ServiceInstalled();

// The lines of a log file, without their line ends.
std::vector<std::string> ReadLines(const std::wstring& path);

// Starts `program` with `arguments` in `folder` and waits for it. Gives its
// exit code, or -1 when it did not start or end within `timeoutMs`.
long RunAndWait(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder,
                DWORD timeoutMs = 60000);

// Plain text as the log quotes it: in double quotes, with backslashes and
// double quotes escaped (enough for paths and switches).
std::string RecordedText(const std::wstring& text);

}  // namespace klp::test
