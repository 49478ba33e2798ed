// The CAD editor control of the version folder: an in-process COM server
// that regsvr32 registers and unregisters. Its one class hands out objects
// that only know IUnknown; enough for the installer, which only registers
// the control, and for a check that the registration really leads COM to
// this file.
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <new>

#include "Record.h"

namespace {

const CLSID kControlClass = {0x7117DFC1, 0xAD2A, 0x46C9, {0x80, 0xE0, 0x11, 0x05, 0xFF, 0x21, 0xF1, 0x9B}};
const wchar_t kClassKey[] = L"CLSID\\{7117DFC1-AD2A-46C9-80E0-1105FF21F19B}";

// Set at process attach. DllRegisterServer needs it because a null handle would yield the path of
// the hosting program, such as regsvr32, instead of this library's.
HMODULE module;
// Both counters must be zero before DllCanUnloadNow lets COM unload the library, since code of a
// live object must stay mapped.
std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};

class Control : public IUnknown {
 public:
  Control() { ++liveObjects; }
  virtual ~Control() { --liveObjects; }
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = IsEqualIID(iid, IID_IUnknown) ? static_cast<IUnknown*>(this) : nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  // The count is copied to a local because the member no longer exists once the object has deleted
  // itself.
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Starts at 1: the creator holds the first reference and must release it, as CreateInstance
  // does.
  std::atomic<ULONG> references_{1};
};

class Factory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    bool known = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory);
    *object = known ? static_cast<IClassFactory*>(this) : nullptr;
    return known ? S_OK : E_NOINTERFACE;
  }
  // One static factory for the life of the module.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Control* control = new (std::nothrow) Control;
    if (!control) return E_OUTOFMEMORY;
    HRESULT hr = control->QueryInterface(iid, object);
    // Drops the creator's reference. After a successful query the count goes 1, 2, 1 and the
    // caller owns the object; after a refused interface it goes from 1 to 0 and the object is
    // deleted here.
    control->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    lock ? ++serverLocks : --serverLocks;
    return S_OK;
  }
};

Factory factory;

// Creates or opens the key and writes one text value; a null name writes the key's default value.
// The size is in bytes and includes the terminating zero: "Apartment" takes (9 + 1) * 2 = 20.
HRESULT SetDefault(HKEY parent, const wchar_t* subKey, const wchar_t* name, const wchar_t* text) {
  HKEY key;
  LONG status = RegCreateKeyExW(parent, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return HRESULT_FROM_WIN32(status);
}

// Returns the result unchanged, so an export can log and return in one statement.
HRESULT RecordCall(const char* function, HRESULT hr) {
  RecordLine line;
  RecordBegin(&line, "CADEditorLib.ocx", function);
  RecordResult(&line, hr);
  RecordWrite(&line);
  return hr;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

__declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(module, path, MAX_PATH);
  // Room for both parts: the class key has 44 characters plus a zero, so the array holds 45 + 16 =
  // 61, and the joined text with its 15-character suffix and zero needs 60.
  wchar_t server[sizeof kClassKey / sizeof kClassKey[0] + 16];
  wsprintfW(server, L"%s\\InprocServer32", kClassKey);
  HRESULT hr = SetDefault(HKEY_CLASSES_ROOT, kClassKey, nullptr, L"CADEditorX Control");
  // Each step runs only if the one before succeeded, so hr keeps the first failure. Values already
  // written stay in the registry.
  if (SUCCEEDED(hr)) hr = SetDefault(HKEY_CLASSES_ROOT, server, nullptr, path);
  if (SUCCEEDED(hr)) hr = SetDefault(HKEY_CLASSES_ROOT, server, L"ThreadingModel", L"Apartment");
  return RecordCall("DllRegisterServer", hr);
}

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
  LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
  // A missing key counts as success, so unregistering twice, or without an earlier registration,
  // reports no error.
  HRESULT hr = status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
  if (SUCCEEDED(hr)) RegDeleteKeyW(HKEY_CLASSES_ROOT, kClassKey);
  return RecordCall("DllUnregisterServer", hr);
}

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(classId, kControlClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, object);
}

__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() {
  return liveObjects == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}

}  // extern "C"
