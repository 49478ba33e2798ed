#include "SkinArchive.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "TextConvert.h"
#include "UniqueResource.h"

namespace klp::ui {
namespace {

// minizip reads "files" through these; the one file is the package in memory.
struct MemoryFile {
  const std::vector<unsigned char>* data;
  size_t position = 0;
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void* /*name*/, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  // minizip is C: nothing may be thrown through it. Out of memory is a
  // failed open, which it reports.
  return new (std::nothrow) MemoryFile{static_cast<const std::vector<unsigned char>*>(opaque)};
}

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  const size_t left = file->data->size() - file->position;
  const size_t count = std::min<size_t>(left, size);
  memcpy(buffer, file->data->data() + file->position, count);
  file->position += count;
  return static_cast<uLong>(count);
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = file->position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = file->data->size();
  const ZPOS64_T target = base + offset;
  if (target > file->data->size()) return -1;
  file->position = static_cast<size_t>(target);
  return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf stream) {
  delete static_cast<MemoryFile*>(stream);
  return 0;
}

int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

using UniqueZip = UniqueResource<unzFile, NullHandleTraits<unzFile, unzClose>>;

// The package opened by minizip for one lookup; nothing when it is no zip.
UniqueZip OpenZip(const std::vector<unsigned char>& data) {
  zlib_filefunc64_def functions{OpenMemory, ReadMemory, WriteMemory, TellMemory, SeekMemory,
                                CloseMemory, ErrorMemory, const_cast<std::vector<unsigned char>*>(&data)};
  return UniqueZip(unzOpen2_64("skin", &functions));
}

// Layouts may name "Image\\a.png" as well; the archive uses forward slashes.
std::string EntryName(const std::wstring& path) {
  std::wstring name = path;
  std::replace(name.begin(), name.end(), L'\\', L'/');
  while (!name.empty() && name[0] == L'/') name.erase(0, 1);
  return WideToUtf8(name);
}

}  // namespace

bool CSkinArchive::Open(const void* data, size_t size) {
  // No bytes are no zip; minizip would otherwise read from an empty buffer.
  if (size == 0) {
    data_.clear();
    return false;
  }
  data_.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
  if (!OpenZip(data_)) {
    data_.clear();
    return false;
  }
  return true;
}

void CSkinArchive::Close() { data_.clear(); }

bool CSkinArchive::Read(const std::wstring& path, std::string& bytes) const {
  bytes.clear();
  if (data_.empty()) return false;
  const UniqueZip zip = OpenZip(data_);
  if (!zip.get() || unzLocateFile(zip.get(), EntryName(path).c_str(), 1) != UNZ_OK) return false;
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  if (unzOpenCurrentFile(zip.get()) != UNZ_OK) return false;
  bytes.resize(static_cast<size_t>(info.uncompressed_size));
  int read = bytes.empty() ? 0 : unzReadCurrentFile(zip.get(), bytes.data(), static_cast<unsigned>(bytes.size()));
  const bool crcOk = unzCloseCurrentFile(zip.get()) == UNZ_OK;
  if (read != static_cast<int>(bytes.size()) || !crcOk) {
    bytes.clear();
    return false;
  }
  return true;
}

bool CSkinArchive::Contains(const std::wstring& path) const {
  if (data_.empty()) return false;
  const UniqueZip zip = OpenZip(data_);
  return zip.get() && unzLocateFile(zip.get(), EntryName(path).c_str(), 1) == UNZ_OK;
}

}  // namespace klp::ui
