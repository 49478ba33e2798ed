// The helper library of the payload: the desktop and taskbar shortcuts of
// the install step and the upgrade progress post. The shortcuts are real
// shell links; the post is only recorded (the stand-in sends nothing).
// The exports are stdcall, the convention the installer's call bridge uses.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>

#include "Record.h"

namespace {

// COM for the duration of one call: the installer may call from a thread
// that has not initialised it (its install worker).
class ComScope {
 public:
  ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }

 private:
  bool initialised_;
};

std::wstring FolderOf(const wchar_t* path) {
  std::wstring folder = path;
  size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

// Writes folder\name.lnk pointing at `target`, started in the target's own
// folder, with the target's icon 0 or, for the old icon, 1.
HRESULT WriteShortcut(const std::wstring& folder, const wchar_t* name, const wchar_t* target, int oldIcon,
                      std::wstring& file) {
  file = folder + L"\\" + name + L".lnk";
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  ComScope com;
  IShellLinkW* link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  if (FAILED(hr)) return hr;
  link->SetPath(target);
  link->SetWorkingDirectory(FolderOf(target).c_str());
  link->SetIconLocation(target, oldIcon ? 1 : 0);
  IPersistFile* persist = nullptr;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  if (SUCCEEDED(hr)) {
    hr = persist->Save(file.c_str(), TRUE);
    persist->Release();
  }
  link->Release();
  return hr;
}

void MakeShortcut(const char* function, const std::wstring& folder, const wchar_t* target,
                  const wchar_t* windowClass, const wchar_t* name, int oldIcon) {
  std::wstring file;
  HRESULT hr = E_INVALIDARG;
  if (target && name && !folder.empty()) hr = WriteShortcut(folder, name, target, oldIcon, file);
  RecordLine line;
  RecordBegin(&line, "func_helper.dll", function);
  RecordWide(&line, target);
  RecordWide(&line, windowClass);
  RecordWide(&line, name);
  RecordInt(&line, oldIcon);
  RecordField(&line, "file", file.c_str());
  RecordFieldInt(&line, "hr", hr);
  RecordWrite(&line);
}

std::wstring KnownFolder(int csidl) {
  wchar_t path[MAX_PATH] = L"";
  if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return path;
}

}  // namespace

extern "C" {

__declspec(dllexport) void WINAPI CreateDesktopShortcut(LPCWSTR target, LPCWSTR windowClass, LPCWSTR name,
                                                        int oldIcon) {
  MakeShortcut("CreateDesktopShortcut", KnownFolder(CSIDL_DESKTOPDIRECTORY), target, windowClass, name, oldIcon);
}

__declspec(dllexport) void WINAPI CreateTaskbarShortcut(LPCWSTR target, LPCWSTR windowClass, LPCWSTR name,
                                                        int oldIcon) {
  std::wstring appData = KnownFolder(CSIDL_APPDATA);
  std::wstring folder;
  if (!appData.empty()) folder = appData + L"\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar";
  MakeShortcut("CreateTaskbarShortcut", folder, target, windowClass, name, oldIcon);
}

__declspec(dllexport) BOOL WINAPI SendPostHttp(LPCWSTR url, LPCWSTR body, LPCWSTR appId, LPCWSTR deviceId) {
  BOOL sent = !RecordShouldFail("SendPostHttp");
  RecordLine line;
  RecordBegin(&line, "func_helper.dll", "SendPostHttp");
  RecordWide(&line, url);
  RecordWide(&line, body);
  RecordWide(&line, appId);
  RecordWide(&line, deviceId);
  RecordResult(&line, sent);
  RecordWrite(&line);
  return sent;
}

}  // extern "C"
