// Script functions for files and folders: create, copy, move, rename, delete
// (now or at the next restart), and questions about paths and temporary names.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <lua.h>

#include <string>

#include "DebugOutput.h"
#include "EntryDelete.h"
#include "FolderSecurity.h"
#include "InstallFolder.h"
#include "KLPScriptEngine.h"
#include "ProcAddress.h"
#include "ScriptArgs.h"
#include "ScriptFunctions.h"
#include "ShellFileOperation.h"
#include "UnattendedRun.h"
#include "UserPlaceCopy.h"

using namespace klp;

namespace {

// Never FOF_ALLOWUNDO: what the installer deletes does not go to the recycle bin.
constexpr unsigned short kCopyFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;
constexpr unsigned short kMoveFlags = kCopyFlags | FOF_NOERRORUI;
// The user is asked about a file in use, so the system's own error UI stays on.
constexpr unsigned short kDeleteAskingFlags = FOF_SILENT | FOF_NOCONFIRMATION;
constexpr unsigned short kDeleteQuietFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

bool Exists(const std::wstring& path) { return PathFileExistsW(path.c_str()) != FALSE; }
bool IsFolder(const std::wstring& path) { return PathIsDirectoryW(path.c_str()) != FALSE; }

// Copy and move share their steps; only the operation and its words differ.
struct Transfer {
  const wchar_t* function;
  unsigned operation;
  unsigned short flags;
  const wchar_t* doneLine;
  const wchar_t* failedLine;
};

int RunTransfer(lua_State* L, const Transfer& transfer) {
  std::wstring source = args::Path(L, 1);
  if (!Exists(source)) {
    DebugMissingPath(transfer.function, source);
    return results::Boolean(L, false);
  }
  if (args::Flag(L, 3)) source += L"\\*";  // the folder's contents, not the folder
  const std::wstring destination = args::Path(L, 2);
  const int code = ShellFileOperation(transfer.operation, source, destination, transfer.flags);
  if (code != 0) {
    DebugLine(transfer.failedLine, source.c_str(), destination.c_str());
    DebugLine(L"SHFileOperation error code : %#x\r\n", code);
    return results::Boolean(L, false);
  }
  DebugLine(transfer.doneLine, source.c_str(), destination.c_str());
  return results::Boolean(L, true);
}

std::wstring DeleteQuestion(const std::wstring& path) {
  return L"无法删除\"" + path + L"\"，可能是被占用，请关闭占用程序后点击重试或者点击忽略在卸载完成之后手动删除！";
}

// Deletes a file on its own, without the folder walk, and like the walk
// never through a link; tells on-error why not.
void DeleteSingleFile(const std::wstring& path, const DeleteErrorHandler& onError) {
  DeleteEntry(EntryPath::Of(path), onError);
}

// The Ex form walks folders with the engine's reporting walk, also when the
// script gave no function to report to.
int DeleteRecursively(lua_State* L, const std::wstring& path, bool reporting, const DeleteErrorHandler& onError) {
  if (!Exists(path)) return results::Boolean(L, true);
  if (IsFolder(path)) {
    DebugLine(L"PathIsDirectoryW");
    if (reporting) {
      KLPScriptEngine::DeleteDirectoriesEx(path, onError);
    } else {
      KLPScriptEngine::DeleteDirectories(path);
    }
  } else {
    DebugLine(L"Path is file!");
    DeleteSingleFile(path, onError);
  }
  return results::Nothing(L);
}

}  // namespace

int Lua_CreateDirectory(lua_State* L) {
  const std::wstring folder = args::Path(L, 1);
  // An optional second argument asks for a folder that other accounts
  // cannot prepare or change (FolderSecurity.h, InstallFolder.h):
  // "private", a new administrators-only folder; "install", the install
  // folder.
  if (args::IsGiven(L, 2)) {
    const std::wstring mode = args::Text(L, 2);
    if (mode == L"private") return results::Boolean(L, CreatePrivateFolder(folder));
    if (mode == L"install") return results::Boolean(L, PrepareInstallFolder(folder));
    DebugLine(L"Lua_CreateDirectory: unknown kind of folder %s\r\n", mode.c_str());
    return results::Boolean(L, false);
  }
  if (IsFolder(folder)) return results::Boolean(L, true);
  SHCreateDirectory(nullptr, folder.c_str());
  if (IsFolder(folder)) {
    DebugLine(L"Create Directory %s!\r\n", folder.c_str());
    return results::Boolean(L, true);
  }
  DebugMissingPath(L"Lua_CreateDirectory", folder);
  return results::Boolean(L, false);
}

int Lua_CopyFile(lua_State* L) {
  // "user" as the fourth argument: the folder's contents into a place that
  // the signed-in user controls, never through a link (see UserPlaceCopy.h).
  if (args::IsGiven(L, 4)) {
    const std::wstring mode = args::Text(L, 4);
    if (mode == L"user") return results::Boolean(L, CopyIntoUserPlace(args::Path(L, 1), args::Path(L, 2)));
    DebugLine(L"Lua_CopyFile: unknown kind of place %s\r\n", mode.c_str());
    return results::Boolean(L, false);
  }
  return RunTransfer(L, {L"Lua_CopyFile", FO_COPY, kCopyFlags, L"Copy %s to %s !", L"Copy %s to %s failed!"});
}

int Lua_MoveFile(lua_State* L) {
  return RunTransfer(L, {L"Lua_MoveFile", FO_MOVE, kMoveFlags, L"Move %s to %s !", L"Move %s to %s failed!"});
}

int Lua_RenameFile(lua_State* L) {
  const std::wstring source = args::Path(L, 1);
  if (!Exists(source)) {
    DebugMissingPath(L"Lua_RenameFile", source);
    return results::Boolean(L, false);
  }
  const std::wstring destination = args::Path(L, 2);
  if (!MoveFileExW(source.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DebugLine(L"MoveFile %s to %s failed!", source.c_str(), destination.c_str());
    return results::Boolean(L, false);
  }
  DebugLine(L"MoveFile %s to %s !", source.c_str(), destination.c_str());
  return results::Boolean(L, true);
}

int Lua_DeleteFile(lua_State* L) {
  const std::wstring path = args::Path(L, 1);
  for (;;) {  // the user's Retry starts over
    if (!Exists(path)) return results::Boolean(L, true);
    const bool unattended = IsUnattended();
    // Nobody to see the system's own error box either in an unattended run.
    const int code = ShellFileOperation(FO_DELETE, path, L"", unattended ? kDeleteQuietFlags : kDeleteAskingFlags);
    if (code == 0) return results::Boolean(L, true);
    // Unattended, the file is left and goes at the next restart.
    const int answer = AskOrAnswer(nullptr, DeleteQuestion(path), L"提示", MB_ABORTRETRYIGNORE | MB_ICONQUESTION,
                                   IDIGNORE);
    if (answer == IDABORT) ExitProcess(0);
    if (answer == IDRETRY) continue;
    if (unattended) MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    DebugLine(L"Delete %s failed!\r\n", path.c_str());
    DebugLine(L"SHFileOperation error code : %#x\r\n", code);
    return results::Boolean(L, answer == IDIGNORE);
  }
}

int Lua_DeleteFileEx(lua_State* L) {
  const std::wstring path = args::Path(L, 1);
  if (!Exists(path)) return results::Boolean(L, true);
  return results::Boolean(L, ShellFileOperation(FO_DELETE, path, L"", kDeleteQuietFlags) == 0);
}

int Lua_DelFileRecursive(lua_State* L) {
  DebugLine(L"Lua_DelFileRecursive");
  return DeleteRecursively(L, args::Path(L, 1), false, nullptr);
}

int Lua_DelFileRecursiveEx(lua_State* L) {
  DebugLine(L"Lua_DelFileRecursiveEx");
  const std::wstring path = args::Path(L, 1);
  const ScriptFunctionRef callback = args::Function(L, args::FromEnd(L));
  DeleteErrorHandler onError;
  if (callback) {
    onError = [&callback](const std::wstring& failed, uint32_t error) { callback.Call(failed, error); };
  }
  return DeleteRecursively(L, path, true, onError);
}

int Lua_DeleteFileAfterReboot(lua_State* L) {
  DebugLine(L"Lua_DeleteFileAfterReboot");
  const std::wstring path = args::Path(L, 1);
  if (!Exists(path)) return results::Boolean(L, true);
  return results::Boolean(L, MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE);
}

int Lua_PathFileExists(lua_State* L) { return results::Boolean(L, Exists(args::Text(L, 1))); }

int Lua_PathYetAnotherMakeUniqueName(lua_State* L) {
  using MakeUniqueName = BOOL(WINAPI*)(PWSTR unique, PCWSTR path, PCWSTR shortName, PCWSTR fileSpec);
  // Exported by ordinal only. shell32 is one of the program's imports, so
  // the module stays loaded and the address stays valid.
  static const auto makeUniqueName = GetProc<MakeUniqueName>(GetModuleHandleW(L"shell32.dll"), MAKEINTRESOURCEA(75));
  const std::wstring path = args::Text(L, 1);
  wchar_t unique[MAX_PATH + 1] = L"";
  if (!makeUniqueName || !makeUniqueName(unique, path.c_str(), nullptr, nullptr)) unique[0] = L'\0';
  unique[MAX_PATH] = L'\0';
  return results::Text(L, unique);
}

int Lua_GetTempFileName(lua_State* L) {
  const std::wstring folder = args::Path(L, 1);
  const std::wstring prefix = args::Text(L, 2);
  wchar_t name[MAX_PATH] = L"";
  if (!GetTempFileNameW(folder.c_str(), prefix.c_str(), 0, name)) return results::Nil(L);
  return results::Text(L, name);
}

int Lua_GetTempPath(lua_State* L) {
  wchar_t folder[MAX_PATH] = L"";
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  // A length beyond the buffer means the path did not fit and nothing usable
  // was written.
  if (length == 0 || length > MAX_PATH) {
    folder[0] = L'\0';
    DebugLine(L"GetTempPath Failed!");
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_LOCAL_APPDATA, FALSE)) {
      folder[0] = L'\0';
      DebugLine(L"Get Local AppData Failed!");
    }
  }
  return results::Text(L, folder);
}
