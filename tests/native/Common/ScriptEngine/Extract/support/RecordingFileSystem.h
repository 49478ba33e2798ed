// An in-memory file side that logs every call in order and fails on demand,
// for checking the order of operations and the error handling. Safe to call
// from the threads that write several blocks at once; read its members once
// the extraction is over.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "TestSupport.h"

namespace klp::extract::test {

class RecordingFileSystem : public FileSystem {
 public:
  // Calls as "verb path [value]", paths in UTF-8 as the extractor gave them.
  std::vector<std::string> log;
  std::map<std::string, Bytes> files;
  std::map<std::string, uint32_t> attributes;  // existing files' attributes
  std::set<std::string> folders;

  // Failure injection, by UTF-8 path. Each create pops one error code; an
  // empty queue means success.
  std::map<std::string, std::deque<uint32_t>> createErrors;
  std::set<std::string> failWrite;
  std::set<std::string> failClose;
  size_t maxWrite = SIZE_MAX;  // larger writes are cut short to this

  void CreateFolder(const std::u16string& path) override;
  bool GetAttributes(const std::u16string& path, uint32_t* value) override;
  void SetAttributes(const std::u16string& path, uint32_t value) override;
  std::unique_ptr<OutputFile> CreateOutputFile(const std::u16string& path, uint32_t* error) override;

  // Adds a line to the log from a callback, in turn with the file calls.
  void Note(std::string line);

  std::mutex mutex;
};

}  // namespace klp::extract::test
