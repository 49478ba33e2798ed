// The archive's database (entries, folders, pack streams) as the LZMA SDK
// reads it, with one owner that frees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "7z.h"
#include "ByteSource.h"

namespace klp::extract {

class ArchiveDb {
 public:
  ArchiveDb();
  ~ArchiveDb();
  ArchiveDb(const ArchiveDb&) = delete;
  ArchiveDb& operator=(const ArchiveDb&) = delete;

  // Reads the headers with SzArEx_Open; returns its status.
  int Open(ByteSource& source);

  const CSzArEx& Get() const { return db_; }
  std::u16string EntryName(uint32_t index) const;

 private:
  CSzArEx db_;
};

// FileToFolder's value for entries without a stream (folders, empty files).
constexpr uint32_t kNoFolder = static_cast<uint32_t>(-1);
constexpr size_t kNoRank = static_cast<size_t>(-1);

// The folders (solid blocks) in the order the entries use them, and each
// folder's place in that order (kNoRank for a folder no entry uses).
struct FolderOrder {
  std::vector<uint32_t> folders;
  std::vector<size_t> rankOf;
};
FolderOrder FoldersInEntryOrder(const CSzArEx& db);

}  // namespace klp::extract
