/*
 * Wraps an archive held in memory as an SDK seekable stream, puts the SDK's look-ahead reader on
 * top, and extracts the entries one by one. The first failure ends the loop and becomes the
 * result; the cleanup runs either way. File bytes passed to the callback lie in a shared buffer
 * and are valid only during the call.
 */
#include "SdkReference.h"

#include <algorithm>
#include <cstring>

#include "7z.h"
#include "7zCrc.h"
#include "Alloc.h"

namespace klp::extract::test {
namespace {

// vt must stay the first member: From turns a pointer to it back into a pointer to the whole
// struct.
struct MemoryStream {
  ISeekInStream vt;
  const uint8_t* data;
  size_t size;
  size_t position;

  static MemoryStream* From(ISeekInStreamPtr p) {
    return const_cast<MemoryStream*>(reinterpret_cast<const MemoryStream*>(p));
  }
  static SRes Read(ISeekInStreamPtr p, void* buffer, size_t* size) {
    MemoryStream* s = From(p);
    // A position at or past the end reads zero bytes, and the unsigned subtraction cannot wrap.
    const size_t n = s->position < s->size ? std::min(*size, s->size - s->position) : 0;
    if (n != 0) std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    *size = n;
    return SZ_OK;
  }
  static SRes Seek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin) {
    MemoryStream* s = From(p);
    const Int64 base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? s->position : s->size;
    s->position = static_cast<size_t>(base + *pos);
    *pos = static_cast<Int64>(s->position);
    return SZ_OK;
  }
};

}  // namespace

int SdkExtract(const uint8_t* archive, size_t size,
               const std::function<void(uint32_t, const uint8_t*, size_t)>& onFile) {
  // The SDK's CRC checks need this table before the archive is opened.
  CrcGenerateTable();
  MemoryStream stream{{&MemoryStream::Read, &MemoryStream::Seek}, archive, size, 0};
  static Byte lookBuffer[1 << 14];
  CLookToRead2 look;
  LookToRead2_CreateVTable(&look, False);
  look.buf = lookBuffer;
  look.bufSize = sizeof lookBuffer;
  look.realStream = &stream.vt;
  LookToRead2_INIT(&look)

  CSzArEx db;
  SzArEx_Init(&db);
  SRes result = SzArEx_Open(&db, &look.vt, &g_Alloc, &g_Alloc);
  // No block is decoded yet. SzArEx_Extract keeps the index and buffer between calls, so files of
  // one block are decoded once and found by offset.
  UInt32 blockIndex = 0xFFFFFFFF;
  Byte* outBuffer = nullptr;
  size_t outBufferSize = 0;
  for (UInt32 i = 0; result == SZ_OK && i < db.NumFiles; ++i) {
    if (SzArEx_IsDir(&db, i)) continue;
    size_t offset = 0, processed = 0;
    result = SzArEx_Extract(&db, &look.vt, i, &blockIndex, &outBuffer, &outBufferSize, &offset, &processed,
                            &g_Alloc, &g_Alloc);
    if (result == SZ_OK && onFile) onFile(i, outBuffer + offset, processed);
  }
  ISzAlloc_Free(&g_Alloc, outBuffer);
  SzArEx_Free(&db, &g_Alloc);
  return result;
}

}  // namespace klp::extract::test
