// The skin package: a zip archive held in memory, read through minizip.
// Entry names are package paths relative to the archive's root with forward
// slashes ("Layout/Layout.xml").
#pragma once

#include <string>
#include <vector>

namespace klp::ui {

class CSkinArchive {
 public:
  // Copies the bytes, so the caller may free its resource at once. An
  // archive that minizip cannot open leaves the package empty (false).
  bool Open(const void* data, size_t size);
  void Close();
  bool IsOpen() const { return !data_.empty(); }

  // The whole entry, or false when there is no such entry.
  bool Read(const std::wstring& path, std::string& bytes) const;
  bool Contains(const std::wstring& path) const;

 private:
  std::vector<unsigned char> data_;
};

}  // namespace klp::ui
