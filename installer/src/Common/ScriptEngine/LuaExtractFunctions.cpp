// Script functions that unpack the payload (or an archive file) into a folder
// and write the program's own resources to files.
#include <windows.h>
#include <shlwapi.h>

#include <optional>
#include <string>

#include "ArchiveExtraction.h"
#include "DebugOutput.h"
#include "InstallTransaction.h"
#include "ExtractStatus.h"
#include "ModuleResource.h"
#include "PayloadDigest.h"
#include "PayloadScramble.h"
#include "ScriptArgs.h"
#include "ScriptFunctions.h"
#include "WinHandles.h"

using namespace klp;

namespace {

constexpr const wchar_t* kUnCompress = L"Lua_UnCompress7z";
constexpr const wchar_t* kExtractResource = L"Lua_ExtractResource";
constexpr const wchar_t* kPayloadType = L"_7Z";
constexpr const wchar_t* kDigestType = L"_7ZSHA256";

bool Exists(const std::wstring& path) { return PathFileExistsW(path.c_str()) != FALSE; }

void ReportStarting(const std::wstring& source, const std::wstring& destination) {
  DebugLine(L"UnCompress %s to %s .\r\n", source.c_str(), destination.c_str());
}

// A number, or a text that reads as one, names a resource by identifier.
ResourceName ReadResourceName(lua_State* L, int index) {
  ResourceName name;
  name.numeric = args::IsNumber(L, index);
  if (name.numeric) {
    name.id = static_cast<WORD>(args::Unsigned(L, index));
  } else {
    name.text = args::Text(L, index);
  }
  return name;
}

// Each returns the extraction's status, or nothing when it gave up before
// decoding (and said why).
std::optional<int> UnCompressFile(lua_State* L, const ExtractTarget& target) {
  const std::wstring archive = args::Path(L, 1);
  if (!Exists(archive)) {
    DebugMissingPath(kUnCompress, archive);
    return std::nullopt;
  }
  ReportStarting(archive, target.destination);
  return ExtractArchiveFromFile(archive, target);
}

std::optional<int> UnCompressResource(lua_State* L, const ExtractTarget& target) {
  const ResourceName name = ReadResourceName(L, 1);
  ModuleResource payload;
  if (!payload.Load(kPayloadType, name)) {
    DebugLine(L"Fun:%s ,LoadResource failed!\r\n", kUnCompress);
    return std::nullopt;
  }
  if (!name.numeric) ReportStarting(name.text, target.destination);
  // Read, like the payload, from the loaded image; a package without it is
  // taken as damaged.
  ModuleResource digest;
  const bool hasDigest = digest.Load(kDigestType, name) && digest.size() == kPayloadDigestSize;
  return ExtractPayload(payload.data(), payload.size(),
                        hasDigest ? static_cast<const uint8_t*>(digest.data()) : nullptr, target);
}

bool WriteAll(HANDLE file, const uint8_t* data, size_t size) {
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

}  // namespace

int Lua_UnCompress7z(lua_State* L) {
  // How many arguments came decides what they mean; with too few or too many
  // there is nothing to do, which counts as done.
  const int count = args::Count(L);
  if (count < 2 || count > 5) {
    DebugLine(L"UnCompress successful.\r\n");
    return results::Boolean(L, true);
  }
  const bool fromFile = count >= 3 && args::IsBoolean(L, 3) && args::Flag(L, 3);
  // Held until this function returns, whichever way it does.
  ScriptFunctionRef onFile;
  ScriptFunctionRef onError;
  if (count == 4) onFile = args::Function(L, 4);
  if (count == 5) {
    onError = args::Function(L, 5);
    if (onError) onFile = args::Function(L, 4);
  }

  ExtractTarget target;
  target.destination = args::Path(L, 2);
  if (!Exists(target.destination)) {
    DebugMissingPath(kUnCompress, target.destination);
    return results::Boolean(L, false);
  }
  target.overwriteReadOnly = true;
  target.onFile = [&onFile](const std::wstring& path) {
    PauseForTestStep();
    if (onFile) onFile.Call(path);
  };
  if (onError) {
    target.onError = [&onError](const std::wstring& path, uint32_t error) { return onError.Call(path, error); };
  }

  const std::optional<int> status = fromFile ? UnCompressFile(L, target) : UnCompressResource(L, target);
  if (!status) return results::Boolean(L, false);
  if (*status != extract::kOk) {
    DebugLine(L"Fun:%s, Description: UnCompress failed. [%d] !\r\n", kUnCompress, *status);
    return results::Boolean(L, false);
  }
  DebugLine(L"UnCompress successful.\r\n");
  return results::Boolean(L, true);
}

int Lua_ExtractResource(lua_State* L) {
  const std::wstring file = args::Path(L, 3);
  const std::wstring type = args::Text(L, 1);
  const ResourceName name = ReadResourceName(L, 2);

  ModuleResource resource;
  if (!resource.Load(type, name)) {
    DebugLine(L"Fun:%s ,LoadResource failed!\r\n", kExtractResource);
    return results::Boolean(L, false);
  }
  // Missing folders on the way are not created: the script names a place
  // that exists.
  UniqueFileHandle out(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
  if (!out) {
    DebugLine(L"Fun:%s ,CreateFileW %s failed!\r\n", kExtractResource, file.c_str());
    return results::Boolean(L, false);
  }

  bool written;
  // Only the payload type, spelt exactly so, is stored scrambled; the file
  // gets a standard archive that any 7z tool opens.
  if (type == kPayloadType) {
    extract::MemoryByteSource stored(resource.data(), resource.size());
    const UnscrambledPayload payload(stored);
    written = WriteAll(out.get(), payload.Head(), payload.HeadSize()) &&
              WriteAll(out.get(), payload.DataAt(payload.HeadSize()), resource.size() - payload.HeadSize());
  } else {
    written = WriteAll(out.get(), static_cast<const uint8_t*>(resource.data()), resource.size());
  }
  if (!written) {
    DebugLine(L"Fun:%s ,WriteFile %s failed!\r\n", kExtractResource, file.c_str());
    return results::Boolean(L, false);
  }
  return results::Boolean(L, true);
}
