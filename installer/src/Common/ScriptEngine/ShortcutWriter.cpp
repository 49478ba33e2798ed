#include "ShortcutWriter.h"

#include <windows.h>
#include <intshcut.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "DebugOutput.h"
#include "ScriptArgs.h"
#include "ShellPaths.h"
#include "WinHandles.h"

namespace klp {
namespace {

bool WebShortcut(const std::wstring& url, ComPtr<IPersistFile>& persist) {
  ComPtr<IUniformResourceLocatorW> locator;
  if (FAILED(CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_ALL, IID_IUniformResourceLocatorW,
                              locator.receiveVoid()))) {
    KLP_REPORT_FAILURE(L"CoCreateInstance(CLSID_InternetShortcut) failed!");
    return false;
  }
  if (FAILED(locator->SetURL(url.c_str(), 0))) {
    DebugLine(L"SetURL %s failed!\r\n", url.c_str());
    KLP_REPORT_PLAIN();
    return false;
  }
  if (FAILED(locator->QueryInterface(IID_IPersistFile, persist.receiveVoid()))) {
    KLP_REPORT_FAILURE(L"QueryInterface IID_IPersistFile failed!");
    return false;
  }
  return true;
}

bool ProgramShortcut(const ShortcutRequest& request, ComPtr<IPersistFile>& persist) {
  const std::wstring target = args::ExpandPath(request.target);
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IShellLinkW, link.receiveVoid()))) {
    KLP_REPORT_FAILURE(L"CoCreateInstance(CLSID_ShellLink) failed!");
    return false;
  }
  if (request.arguments && FAILED(link->SetArguments(request.arguments->c_str()))) {
    DebugLine(L"SetArguments %s failed!\r\n", request.arguments->c_str());
    KLP_REPORT_PLAIN();
    return false;
  }
  if (request.description && FAILED(link->SetDescription(request.description->c_str()))) {
    DebugLine(L"SetDescription %s failed!\r\n", request.description->c_str());
    KLP_REPORT_PLAIN();
    return false;
  }
  if (FAILED(link->SetPath(target.c_str()))) {
    DebugLine(L"SetPath %s failed!\r\n", target.c_str());
    KLP_REPORT_PLAIN();
    return false;
  }
  const std::wstring folder = ParentFolder(target);
  if (FAILED(link->SetWorkingDirectory(folder.c_str()))) {
    DebugLine(L"SetWorkingDirectory %s failed!\r\n", folder.c_str());
    KLP_REPORT_PLAIN();
    return false;
  }
  if (FAILED(link->QueryInterface(IID_IPersistFile, persist.receiveVoid()))) {
    KLP_REPORT_FAILURE(L"QueryInterface IID_IPersistFile failed!");
    return false;
  }
  return true;
}

}  // namespace

bool CreateShortcutFile(const ShortcutRequest& request) {
  ScopedCoInitialize com;
  const std::wstring folder = ParentFolder(request.file);
  if (!folder.empty() && !PathFileExistsW(folder.c_str())) SHCreateDirectory(nullptr, folder.c_str());

  // The object that made the shortcut is released inside the helpers; only
  // its IPersistFile is left to save with.
  ComPtr<IPersistFile> persist;
  const bool made = PathIsURLW(request.target.c_str()) ? WebShortcut(request.target, persist)
                                                       : ProgramShortcut(request, persist);
  if (!made) return false;
  if (FAILED(persist->Save(request.file.c_str(), TRUE))) {
    DebugLine(L"Save %s failed!\r\n", request.file.c_str());
    KLP_REPORT_PLAIN();
    return false;
  }
  DebugLine(L"Save Shortcut %s \r\n", request.file.c_str());
  return true;
}

}  // namespace klp
