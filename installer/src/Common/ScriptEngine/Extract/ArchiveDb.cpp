/*
 * Lets the LZMA SDK parse an archive's headers from a ByteSource into the owned database, then
 * answers questions from it. During Open, SeekStream turns the SDK's C callbacks into ReadAt and
 * Size calls, behind a look-ahead buffer. EntryName and FoldersInEntryOrder need a database that
 * Open has filled successfully.
 */
#include "ArchiveDb.h"

#include <memory>
#include <vector>

#include "7zCrc.h"
#include "Alloc.h"
#include "ExtractStatus.h"

namespace klp::extract {

// Statuses cross between ReadAt, the SDK and Open's caller without conversion, which relies on
// these equalities.
static_assert(kErrorData == SZ_ERROR_DATA && kErrorMem == SZ_ERROR_MEM && kErrorCrc == SZ_ERROR_CRC &&
                  kErrorUnsupported == SZ_ERROR_UNSUPPORTED && kErrorParam == SZ_ERROR_PARAM &&
                  kErrorInputEof == SZ_ERROR_INPUT_EOF && kErrorRead == SZ_ERROR_READ &&
                  kErrorFail == SZ_ERROR_FAIL && kErrorArchive == SZ_ERROR_ARCHIVE &&
                  kErrorNoArchive == SZ_ERROR_NO_ARCHIVE,
              "the statuses are the SDK's numbers");

namespace {

constexpr size_t kLookAheadSize = size_t{1} << 14;

// ISeekInStream over a ByteSource. The SDK calls it from C, so nothing may
// be thrown through it: a throwing source counts as a read error.
struct SeekStream {
  // Must stay the first member: From casts the SDK's pointer to this table back to the whole
  // SeekStream.
  ISeekInStream vt;
  ByteSource* source;
  uint64_t position;

  static SeekStream* From(ISeekInStreamPtr p) {
    return const_cast<SeekStream*>(reinterpret_cast<const SeekStream*>(p));
  }

  static SRes Read(ISeekInStreamPtr p, void* buffer, size_t* size) {
    SeekStream* self = From(p);
    size_t got = 0;
    int status;
    try {
      status = self->source->ReadAt(self->position, buffer, *size, &got);
    } catch (...) {
      status = kErrorRead;
    }
    // A failed read reports no bytes and leaves the position where it was.
    if (status != kOk) got = 0;
    self->position += got;
    *size = got;
    return status;
  }

  static SRes Seek(ISeekInStreamPtr p, Int64* position, ESzSeek origin) {
    SeekStream* self = From(p);
    // Base 0 serves a seek from the start. With a 100-byte source, -32 from the end gives 68,
    // which is also written back for the SDK.
    Int64 base = 0;
    if (origin == SZ_SEEK_CUR) base = static_cast<Int64>(self->position);
    if (origin == SZ_SEEK_END) base = static_cast<Int64>(self->source->Size());
    const Int64 target = base + *position;
    if (target < 0) return SZ_ERROR_PARAM;
    self->position = static_cast<uint64_t>(target);
    *position = target;
    return SZ_OK;
  }
};

// The static runs the generator once; Open needs the table before the SDK checks header CRCs.
void EnsureCrcTable() {
  static const bool ready = (CrcGenerateTable(), true);
  (void)ready;
}

}  // namespace

ArchiveDb::ArchiveDb() { SzArEx_Init(&db_); }

ArchiveDb::~ArchiveDb() { SzArEx_Free(&db_, &g_Alloc); }

// The stream and buffer last only for this call. An earlier database is freed first, so Open can
// be repeated.
int ArchiveDb::Open(ByteSource& source) {
  EnsureCrcTable();
  SeekStream stream{{&SeekStream::Read, &SeekStream::Seek}, &source, 0};
  std::unique_ptr<Byte[]> lookAhead(new Byte[kLookAheadSize]);
  CLookToRead2 look;
  LookToRead2_CreateVTable(&look, False);
  look.buf = lookAhead.get();
  look.bufSize = kLookAheadSize;
  look.realStream = &stream.vt;
  LookToRead2_INIT(&look)
  SzArEx_Free(&db_, &g_Alloc);
  return SzArEx_Open(&db_, &look.vt, &g_Alloc, &g_Alloc);
}

std::u16string ArchiveDb::EntryName(uint32_t index) const {
  // With no buffer the SDK only reports the length: "a.txt" counts 6 units and 5 are returned.
  const size_t length = SzArEx_GetFileNameUtf16(&db_, index, nullptr);
  std::vector<UInt16> units(length);
  SzArEx_GetFileNameUtf16(&db_, index, units.data());
  // The count includes the terminating zero.
  return std::u16string(units.begin(), units.end() - (length ? 1 : 0));
}

FolderOrder FoldersInEntryOrder(const CSzArEx& db) {
  FolderOrder order;
  order.rankOf.assign(db.db.NumFolders, kNoRank);
  for (uint32_t i = 0; i < db.NumFiles; ++i) {
    const uint32_t folder = db.FileToFolder[i];
    // The range test also drops kNoFolder, the largest value. With three folders, entries in 2,
    // none, 0, 2 give folders {2, 0}; folder 1 keeps kNoRank.
    if (folder >= db.db.NumFolders || order.rankOf[folder] != kNoRank) continue;
    order.rankOf[folder] = order.folders.size();
    order.folders.push_back(folder);
  }
  return order;
}

}  // namespace klp::extract
