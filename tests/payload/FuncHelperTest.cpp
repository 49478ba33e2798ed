// The helper library, called as the install step and the upgrade report
// call it: UTF-16 texts, an old-icon flag, stdcall.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "StandIn.h"

namespace klp::test {
namespace {

using ShortcutFn = void(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, int);
using PostFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);

// Loads the library from the payload folder by full path, so each object tests the shipped copy.
class FuncHelper : public LoadedLibrary {
 public:
  FuncHelper() : LoadedLibrary(PayloadDir() + L"\\func_helper.dll") {}
};

struct Link {
  std::wstring target, workingDir, iconFile;
  // Starts at -1 so that a link that could not be read matches neither of the expected indexes, 0
  // and 1.
  int iconIndex = -1;
};

// Reads a shortcut back through the shell's own link object. Each step runs only if the one before
// it succeeded; on failure the texts stay empty and the caller's comparisons fail. The caller must
// have initialized COM.
Link ReadLink(const std::wstring& file) {
  Link link;
  IShellLinkW* shellLink = nullptr;
  IPersistFile* persist = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shellLink))) &&
      SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
      SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
    wchar_t text[MAX_PATH] = L"";
    // The raw path is the target as stored in the link. The same buffer serves all three texts, so
    // each is copied out before the next call.
    shellLink->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    link.target = text;
    shellLink->GetWorkingDirectory(text, MAX_PATH);
    link.workingDir = text;
    shellLink->GetIconLocation(text, MAX_PATH, &link.iconIndex);
    link.iconFile = text;
  }
  if (persist) persist->Release();
  if (shellLink) shellLink->Release();
  return link;
}

TEST(FuncHelperTest, ShortcutsPointAtTheTargetWithTheChosenIcon) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // A name outside ASCII shows that the text survives both in the file name and in the log.
  const std::wstring name = L"\u9752\u79be\u53cc\u6838\u6d4f\u89c8\u5668";
  const std::wstring target = PayloadDir() + L"\\CorvoLauncher.exe";
  const struct {
    const char* function;
    std::wstring folder;
  } cases[] = {
      {"CreateDesktopShortcut", ShellFolder(CSIDL_DESKTOPDIRECTORY)},
      {"CreateTaskbarShortcut",
       ShellFolder(CSIDL_APPDATA) + L"\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar"},
  };
  FuncHelper lib;
  ASSERT_TRUE(lib.loaded());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    StandInLog log;
    auto create = lib.Get<ShortcutFn>(c.function);
    ASSERT_NE(create, nullptr);
    const std::wstring file = c.folder + L"\\" + name + L".lnk";
    // The old icon first, then the new one over it: the second call
    // replaces the shortcut.
    for (int oldIcon : {1, 0}) {
      // The flag doubles as the expected icon index: 1 selects the old icon, 0 the new one, both
      // taken from the target itself.
      create(target.c_str(), L"Corvo", name.c_str(), oldIcon);
      Link link = ReadLink(file);
      EXPECT_EQ(link.target, target);
      EXPECT_EQ(link.workingDir, PayloadDir());
      EXPECT_EQ(link.iconFile, target);
      EXPECT_EQ(link.iconIndex, oldIcon);
    }
    // Both calls share this beginning of the line, which stops just before the flag, the only
    // argument that differs.
    const std::string recorded = std::string("func_helper.dll ") + c.function + "(" + RecordedText(target) +
                                 R"(, "Corvo", )" + RecordedText(name) + ", ";
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               recorded + "1) file=" + RecordedText(file) + " hr=0",
                               recorded + "0) file=" + RecordedText(file) + " hr=0",
                           }));
    // Removes the shortcut from the real desktop or taskbar folder, so that nothing is left for
    // the user or the next run.
    DeleteFileW(file.c_str());
  }
  CoUninitialize();
}

TEST(FuncHelperTest, SendPostHttpRecordsItsFourTextsAndSendsNothing) {
  const wchar_t body[] =
      LR"({"schedule": 0,"version": "7.0.6.18","union": "1731","stage":4,"level":1,"op_code":1,"weights":1,"describe": "install"})";
  // The log puts a backslash before each quote in the body, so the raw literals here spell out
  // those backslashes.
  const std::string recorded =
      R"(func_helper.dll SendPostHttp("https://update.example/api/v1/update/feed", )"
      R"("{\"schedule\": 0,\"version\": \"7.0.6.18\",\"union\": \"1731\",\"stage\":4,\"level\":1,)"
      R"(\"op_code\":1,\"weights\":1,\"describe\": \"install\"}", "96", "0") -> )";
  // The cast gives both list elements one type; a bare nullptr next to a string literal would not
  // let the compiler deduce the list.
  for (const wchar_t* failing : {static_cast<const wchar_t*>(nullptr), L"SendPostHttp"}) {
    SCOPED_TRACE(failing ? "failing" : "normal");
    StandInLog log;
    // Set before the library is loaded and kept until after the call.
    ScopedEnv fail(L"CORVO_STANDIN_FAIL", failing);
    FuncHelper lib;
    auto post = lib.Get<PostFn>("SendPostHttp");
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post(L"https://update.example/api/v1/update/feed", body, L"96", L"0"), failing ? FALSE : TRUE);
    // A failing call is recorded with all its arguments too; only the result after the arrow
    // changes, and it must agree with the returned value.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{recorded + (failing ? "0" : "1")});
  }
}

}  // namespace
}  // namespace klp::test
