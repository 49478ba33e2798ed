#include "ImageFileRange.h"

namespace klp {

std::optional<uint64_t> FileOffsetOfImageBytes(HMODULE module, const void* data, size_t size) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!base || bytes < base) return std::nullopt;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return std::nullopt;
  // Far past the image: no section can hold it, and the sum below must not wrap.
  const uintptr_t rva = static_cast<uintptr_t>(bytes - base);
  if (rva > nt->OptionalHeader.SizeOfImage || size > nt->OptionalHeader.SizeOfImage - rva) return std::nullopt;

  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    const uintptr_t start = section->VirtualAddress;
    // Past SizeOfRawData a section is zeros that the file does not hold.
    if (rva >= start && rva - start <= section->SizeOfRawData && size <= section->SizeOfRawData - (rva - start)) {
      return uint64_t{section->PointerToRawData} + (rva - start);
    }
  }
  return std::nullopt;
}

}  // namespace klp
