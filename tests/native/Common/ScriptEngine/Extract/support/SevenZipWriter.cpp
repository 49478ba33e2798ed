/*
 * Builds a 7z archive in memory, with the non-empty files stored back to back in a single folder.
 * The data is packed first, then the header describing it is assembled, and last the start header,
 * which needs the other header's size and CRC. Options can falsify sizes or checksums while the
 * packed bytes stay intact, which yields damaged archives on purpose. Names go in exactly as
 * given. A filter method only adds a coder to the description; the content is not encoded here, so
 * the caller has to supply it in encoded form.
 */
#include "SevenZipWriter.h"

#include "7zCrc.h"

namespace klp::extract::test {
namespace {

enum : uint8_t {
  kEnd = 0x00, kHeader = 0x01, kMainStreamsInfo = 0x04, kFilesInfo = 0x05, kPackInfo = 0x06,
  kUnpackInfo = 0x07, kSubStreamsInfo = 0x08, kSize = 0x09, kCrc = 0x0A, kFolder = 0x0B,
  kCodersUnpackSize = 0x0C, kNumUnpackStream = 0x0D, kEmptyStream = 0x0E, kEmptyFile = 0x0F,
  kName = 0x11, kMTime = 0x14, kAttributes = 0x15,
};

// Builds the table on each call, so callers need no set-up step.
uint32_t Crc(const uint8_t* data, size_t size) {
  CrcGenerateTable();
  return CrcCalc(data, size);
}

struct Out {
  Bytes bytes;
  void Byte(uint8_t b) { bytes.push_back(b); }
  void Le(uint64_t v, int size) {
    for (int i = 0; i < size; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  // 7z's variable-length number: leading one bits in the first byte count
  // the extra little-endian bytes.
  void Number(uint64_t v) {
    // 300 (0x12C) does not fit in 7 bits, so the first byte gets a leading one, then the high part
    // 1, making 0x81; the low byte 0x2C follows. From 2^56 on, the first byte is 0xFF and all
    // eight bytes follow.
    uint8_t first = 0, mask = 0x80;
    int i = 0;
    for (; i < 8; ++i) {
      if (v < (uint64_t{1} << (7 * (i + 1)))) {
        first |= static_cast<uint8_t>(v >> (8 * i));
        break;
      }
      first |= mask;
      mask >>= 1;
    }
    Byte(first);
    for (; i > 0; --i) {
      Byte(static_cast<uint8_t>(v));
      v >>= 8;
    }
  }
  // The first flag goes into the highest bit and the last byte is padded with zeros: true, false,
  // true gives 0xA0.
  void Bits(const std::vector<bool>& bits) {
    for (size_t i = 0; i < bits.size(); i += 8) {
      uint8_t b = 0;
      for (size_t k = 0; k < 8 && i + k < bits.size(); ++k) b |= bits[i + k] ? 0x80 >> k : 0;
      Byte(b);
    }
  }
  void Property(uint8_t id, const Out& body) {
    Byte(id);
    Number(body.bytes.size());
    bytes.insert(bytes.end(), body.bytes.begin(), body.bytes.end());
  }
};

}  // namespace

Bytes Write7z(const std::vector<WriterEntry>& entries, const WriterOptions& options) {
  Bytes packed;
  std::vector<const WriterEntry*> streams;
  for (const auto& e : entries) {
    // Folders and empty files own no stream; the file list marks them instead.
    if (e.isFolder || e.content.empty()) continue;
    streams.push_back(&e);
    packed.insert(packed.end(), e.content.begin(), e.content.end());
  }

  Out h;
  h.Byte(kHeader);
  if (!streams.empty()) {
    h.Byte(kMainStreamsInfo);
    h.Byte(kPackInfo);
    h.Number(0);
    h.Number(1);
    h.Byte(kSize);
    // The delta changes only the declared size, not the packed data.
    h.Number(packed.size() + options.packSizeDelta);
    h.Byte(kEnd);

    h.Byte(kUnpackInfo);
    h.Byte(kFolder);
    h.Number(1);
    h.Byte(0);  // not external
    const uint64_t copySize = packed.size() + options.unpackSizeDelta;
    if (options.filterMethod == 0) {
      h.Number(1);   // one coder
      h.Byte(0x01);  // one-byte method id, simple coder, no properties
      h.Byte(0x00);  // Copy
      h.Byte(kCodersUnpackSize);
      h.Number(copySize);
    } else {
      h.Number(2);
      h.Byte(0x01);
      h.Byte(0x00);
      h.Byte(0x04);  // four-byte method id
      // Method ids are stored high byte first while Le writes the low byte first, hence the swap:
      // 0x03030103 comes out as 03 03 01 03.
      h.Le(__builtin_bswap32(options.filterMethod), 4);
      h.Number(1);  // the filter's input (stream 1) ...
      h.Number(0);  // ... is Copy's output (coder 0)
      h.Byte(kCodersUnpackSize);
      // Sizes follow the order of the coders: Copy's output, then the filter's.
      h.Number(copySize);
      h.Number(copySize + options.filterSizeDelta);
    }
    const bool folderCrc = options.folderCrc || options.badFolderCrc;
    if (folderCrc) {
      h.Byte(kCrc);
      h.Byte(1);
      // Flipping one bit is enough to make the stored checksum wrong.
      h.Le(Crc(packed.data(), packed.size()) ^ (options.badFolderCrc ? 1u : 0u), 4);
    }
    h.Byte(kEnd);

    h.Byte(kSubStreamsInfo);
    h.Byte(kNumUnpackStream);
    h.Number(streams.size());
    h.Byte(kSize);
    // The last size is left out because readers derive it from the folder's total: for files of
    // 100 and 50 bytes only 100 is written.
    for (size_t i = 0; i + 1 < streams.size(); ++i) h.Number(streams[i]->content.size());
    // A lone stream with a folder CRC is already covered by it, so the format expects no second
    // digest.
    if (streams.size() != 1 || !folderCrc) {
      h.Byte(kCrc);
      h.Byte(1);
      for (size_t i = 0; i < streams.size(); ++i) {
        const uint32_t crc = Crc(streams[i]->content.data(), streams[i]->content.size());
        // badFileCrc counts non-empty files, not entries.
        h.Le(crc ^ (static_cast<int>(i) == options.badFileCrc ? 1u : 0u), 4);
      }
    }
    h.Byte(kEnd);
    h.Byte(kEnd);
  }

  h.Byte(kFilesInfo);
  h.Number(entries.size());
  std::vector<bool> emptyStream, emptyFile;
  bool anyEmpty = false;
  for (const auto& e : entries) {
    const bool empty = e.isFolder || e.content.empty();
    emptyStream.push_back(empty);
    // This vector has one bit per entry without a stream, not per entry. A file, a folder and an
    // empty file give emptyStream 0, 1, 1 and emptyFile 0, 1.
    if (empty) emptyFile.push_back(!e.isFolder);
    anyEmpty |= empty;
  }
  if (anyEmpty) {
    Out p;
    p.Bits(emptyStream);
    h.Property(kEmptyStream, p);
    Out f;
    f.Bits(emptyFile);
    h.Property(kEmptyFile, f);
  }
  Out names;
  names.Byte(0);
  for (const auto& e : entries) {
    for (char16_t c : e.name) names.Le(c, 2);
    names.Le(0, 2);
  }
  h.Property(kName, names);
  // Writes a property only if some entry has a value, and then stores values only for the entries
  // whose bit is set.
  auto optionalValues = [&](uint8_t id, int size, auto get) {
    std::vector<bool> defined;
    bool any = false;
    for (const auto& e : entries) {
      defined.push_back(get(e).has_value());
      any |= defined.back();
    }
    if (!any) return;
    Out p;
    p.Byte(0);  // not all defined: a bit per entry follows
    p.Bits(defined);
    p.Byte(0);  // not external
    for (const auto& e : entries) {
      if (get(e)) p.Le(*get(e), size);
    }
    h.Property(id, p);
  };
  optionalValues(kMTime, 8, [](const WriterEntry& e) { return e.mtime; });
  optionalValues(kAttributes, 4, [](const WriterEntry& e) {
    return e.attributes ? std::optional<uint64_t>(*e.attributes) : std::nullopt;
  });
  h.Byte(kEnd);
  h.Byte(kEnd);

  Out start;
  // The offset counts from the end of the 32-byte start header: 8 bytes of signature and version,
  // 4 of CRC and these 20.
  start.Le(packed.size(), 8);  // the header follows the packed data
  start.Le(h.bytes.size(), 8);
  start.Le(Crc(h.bytes.data(), h.bytes.size()), 4);

  Out archive;
  for (int b : {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 0, 4}) archive.Byte(static_cast<uint8_t>(b));
  // This CRC covers only the 20 bytes of `start`, which in turn hold the CRC of the main header.
  archive.Le(Crc(start.bytes.data(), start.bytes.size()), 4);
  archive.bytes.insert(archive.bytes.end(), start.bytes.begin(), start.bytes.end());
  archive.bytes.insert(archive.bytes.end(), packed.begin(), packed.end());
  archive.bytes.insert(archive.bytes.end(), h.bytes.begin(), h.bytes.end());
  return archive.bytes;
}

}  // namespace klp::extract::test
