// The archive's database (entries, folders, pack streams) as the LZMA SDK
// reads it, with one owner that frees it.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace klp::extract
