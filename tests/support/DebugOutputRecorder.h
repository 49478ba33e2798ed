// Records this process's debug-output strings exactly as they were passed
// (UTF-16 for OutputDebugStringW), by redirecting the program's imports of
// OutputDebugStringW/A while the recorder lives. Wine's own debug channels
// turn wide strings into ANSI and lose non-ASCII text; this does not.
#pragma once

#include <string>
#include <vector>

namespace klp::test {

class DebugOutputRecorder {
 public:
  DebugOutputRecorder();
  ~DebugOutputRecorder();
  DebugOutputRecorder(const DebugOutputRecorder&) = delete;
  DebugOutputRecorder& operator=(const DebugOutputRecorder&) = delete;

  std::vector<std::wstring> Lines() const;
  void Clear();
  // True when some recorded line equals `line` exactly.
  bool Contains(const std::wstring& line) const;
};

}  // namespace klp::test
