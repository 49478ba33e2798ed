/*
 * Builds a shortcut in memory through a COM object, either an Internet shortcut or a shell link
 * depending on the target, and saves it to the requested file. Both helpers hand back the object's
 * IPersistFile, so the saving step is the same for either kind. The first failing step is traced
 * and ends the work, and the file is written only after all settings were accepted.
 */
#include "ShortcutWriter.h"

#include <windows.h>
#include <intshcut.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "DebugOutput.h"
#include "ScriptArgs.h"
#include "PathText.h"
#include "WinHandles.h"

namespace klp {
namespace {

bool WebShortcut(const std::wstring& url, ComPtr<IPersistFile>& persist) {
  ComPtr<IUniformResourceLocatorW> locator;
  HRESULT hr = CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_ALL, IID_IUniformResourceLocatorW,
                                locator.receiveVoid());
  if (FAILED(hr)) {
    KLP_REPORT_COM_FAILURE(L"CoCreateInstance(CLSID_InternetShortcut) failed!", hr);
    return false;
  }
  if (FAILED(hr = locator->SetURL(url.c_str(), 0))) {
    DebugLine(L"SetURL %s failed!\r\n", url.c_str());
    KLP_REPORT_COM_PLAIN(hr);
    return false;
  }
  if (FAILED(hr = locator->QueryInterface(IID_IPersistFile, persist.receiveVoid()))) {
    KLP_REPORT_COM_FAILURE(L"QueryInterface IID_IPersistFile failed!", hr);
    return false;
  }
  return true;
}

// One setter of the shell link; a failure is traced with the value given.
bool Set(HRESULT hr, const wchar_t* what, const std::wstring& value) {
  // The setter has already run when this is entered, since its call is the argument that supplies
  // hr.
  if (SUCCEEDED(hr)) return true;
  DebugLine(L"%s %s failed!\r\n", what, value.c_str());
  KLP_REPORT_COM_PLAIN(hr);
  return false;
}

bool ProgramShortcut(const ShortcutRequest& request, ComPtr<IPersistFile>& persist) {
  // The expanded path serves both the link's target and its working directory, so the two agree.
  const std::wstring target = args::ExpandPath(request.target);
  ComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IShellLinkW, link.receiveVoid());
  if (FAILED(hr)) {
    KLP_REPORT_COM_FAILURE(L"CoCreateInstance(CLSID_ShellLink) failed!", hr);
    return false;
  }
  // An absent argument or description leaves that setting of the new link untouched.
  if (request.arguments && !Set(link->SetArguments(request.arguments->c_str()), L"SetArguments", *request.arguments)) {
    return false;
  }
  if (request.description &&
      !Set(link->SetDescription(request.description->c_str()), L"SetDescription", *request.description)) {
    return false;
  }
  if (!Set(link->SetPath(target.c_str()), L"SetPath", target)) return false;
  // A target of C:\Apps\Tool\run.exe gives the working directory C:\Apps\Tool.
  const std::wstring folder = ParentFolder(target);
  if (!Set(link->SetWorkingDirectory(folder.c_str()), L"SetWorkingDirectory", folder)) return false;
  if (FAILED(hr = link->QueryInterface(IID_IPersistFile, persist.receiveVoid()))) {
    KLP_REPORT_COM_FAILURE(L"QueryInterface IID_IPersistFile failed!", hr);
    return false;
  }
  return true;
}

}  // namespace

bool CreateShortcutFile(const ShortcutRequest& request) {
  // Declared before the COM pointer so that it is destroyed after it: the interface must be
  // released while COM is still initialized.
  ScopedCoInitialize com;
  const std::wstring folder = ParentFolder(request.file);
  // A bare file name has no folder part, so there is nothing to create.
  if (!folder.empty() && !PathFileExistsW(folder.c_str())) SHCreateDirectory(nullptr, folder.c_str());

  // The object that made the shortcut is released inside the helpers; only
  // its IPersistFile is left to save with.
  ComPtr<IPersistFile> persist;
  // The target is tested as given, before any expansion; only the program branch expands it.
  const bool made = PathIsURLW(request.target.c_str()) ? WebShortcut(request.target, persist)
                                                       : ProgramShortcut(request, persist);
  if (!made) return false;
  if (!Set(persist->Save(request.file.c_str(), TRUE), L"Save", request.file)) return false;
  DebugLine(L"Save Shortcut %s \r\n", request.file.c_str());
  return true;
}

}  // namespace klp
