// The CAD editor control, registered as the install step does it: the
// system's regsvr32 with /s.
#include <gtest/gtest.h>

#include "RegistryRead.h"
#include "StandIn.h"

namespace klp::test {
namespace {

// The same class id is spelled out as text in the key below and in the unregister check; all of
// them must change together.
const CLSID kControlClass = {0x7117DFC1, 0xAD2A, 0x46C9, {0x80, 0xE0, 0x11, 0x05, 0xFF, 0x21, 0xF1, 0x9B}};
const wchar_t kServerKey[] = L"CLSID\\{7117DFC1-AD2A-46C9-80E0-1105FF21F19B}\\InprocServer32";

std::wstring Ocx() { return PayloadDir() + L"\\" STANDIN_VERSION "\\CadEditorX\\CADEditorLib.ocx"; }

// The full path makes sure the system's own regsvr32 runs, whatever the search path holds.
std::wstring Regsvr32() {
  wchar_t system[MAX_PATH] = L"";
  GetSystemDirectoryW(system, MAX_PATH);
  return std::wstring(system) + L"\\regsvr32.exe";
}

std::wstring ClassesValue(const wchar_t* key, const wchar_t* name) {
  return ReadRegString(HKEY_CLASSES_ROOT, key, name).value_or(L"none");
}

// Only the result code matters, so a created object is released at once. COM must already be
// initialized on the calling thread.
HRESULT CreateControl() {
  IUnknown* control = nullptr;
  HRESULT hr = CoCreateInstance(kControlClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&control));
  if (control) control->Release();
  return hr;
}

TEST(CadControlTest, Regsvr32RegistersTheClassForCOMAndUnregistersIt) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  StandInLog log;
  ASSERT_EQ(RunAndWait(Regsvr32(), L"/s \"" + Ocx() + L"\"", PayloadDir()), 0);
  EXPECT_EQ(ClassesValue(kServerKey, L""), Ocx());
  EXPECT_EQ(ClassesValue(kServerKey, L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(CreateControl(), S_OK);
  // COM can keep a server loaded after its last object is gone; this asks it to let go of the
  // control before the class is unregistered.
  CoFreeUnusedLibraries();

  ASSERT_EQ(RunAndWait(Regsvr32(), L"/u /s \"" + Ocx() + L"\"", PayloadDir()), 0);
  EXPECT_EQ(ClassesValue(kServerKey, L""), L"none");
  // The whole class key must be gone, not just the server entry beneath it.
  EXPECT_TRUE(RegKeyAbsent(HKEY_CLASSES_ROOT, L"CLSID\\{7117DFC1-AD2A-46C9-80E0-1105FF21F19B}"));
  EXPECT_EQ(CreateControl(), REGDB_E_CLASSNOTREG);
  // The lines come from the two regsvr32 runs; creating the control in between must add none.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "CADEditorLib.ocx DllRegisterServer() -> 0",
                             "CADEditorLib.ocx DllUnregisterServer() -> 0",
                         }));
  CoUninitialize();
}

// Calls the library's exports directly, without COM or the registry, so this test needs no
// registration.
TEST(CadControlTest, ServesOnlyItsClassAndStaysLoadedWhileObjectsLive) {
  LoadedLibrary ocx(Ocx());
  ASSERT_TRUE(ocx.loaded());
  auto getClassObject = ocx.Get<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>("DllGetClassObject");
  auto canUnload = ocx.Get<HRESULT(WINAPI*)()>("DllCanUnloadNow");
  ASSERT_NE(getClassObject, nullptr);
  ASSERT_NE(canUnload, nullptr);

  IClassFactory* factory = nullptr;
  // The global interface table is a class of the system, so the control must refuse it even though
  // the id is a real one.
  EXPECT_EQ(getClassObject(CLSID_StdGlobalInterfaceTable, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(getClassObject(kControlClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IUnknown* control = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&control)), S_OK);
  // The live control holds the library. Once it is released the answer turns to S_OK while the
  // factory is still held, so a factory alone does not count as a reason to stay.
  EXPECT_EQ(canUnload(), S_FALSE);
  control->Release();
  EXPECT_EQ(canUnload(), S_OK);
  factory->Release();
}

}  // namespace
}  // namespace klp::test
