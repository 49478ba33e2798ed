/*
 * Process-level entry points over the shared skin resources, the thread's message queue and the
 * monitor's DPI. The loop offers each message to the paint managers before normal dispatch, and
 * Shutdown resets the same singleton that SetSkinFromMemory fills.
 */
#include "KitSession.h"

#include "DebugOutput.h"
#include "GdiHandles.h"
#include "LibrarySearch.h"
#include "PaintManager.h"
#include "ProcAddress.h"
#include "SkinResources.h"

namespace klp::ui {

bool SetSkinFromMemory(const void* data, size_t size, const std::wstring& password) {
  return CSkinResources::Instance().SetSkinFromMemory(data, size, password);
}

int MessageLoop() {
  MSG msg{};
  // GetMessageW returns -1 on failure, so the test ends the loop on an error as well as on
  // WM_QUIT.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (CPaintManager::TranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    try {
      DispatchMessageW(&msg);
    } catch (...) {
      DebugLine(L"message %u dropped after an exception", msg.message);
    }
  }
  return static_cast<int>(msg.wParam);
}

void Shutdown() { CSkinResources::Instance().Reset(); }

int WindowDpi(HWND window) {
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  if (const UniqueModule shcore{klp::LoadSystemLibrary(L"shcore.dll")}) {
    auto query = GetProc<GetDpiForMonitorFn>(shcore.get(), "GetDpiForMonitor");
    UINT x = 0, y = 0;
    if (query && SUCCEEDED(query(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x > 0) return static_cast<int>(x);
  }
  WindowDC screen(nullptr);
  return GetDeviceCaps(screen.get(), LOGPIXELSX);
}

// 150 gives 144, and 72 stays 72. The steps must stay in descending order, because the first one
// not above dpi wins.
int RoundDownDpi(int dpi) {
  if (dpi < 96) return dpi;
  static const int steps[] = {192, 168, 144, 120, 96};
  for (int step : steps) {
    if (dpi >= step) return step;
  }
  return 96;
}

}  // namespace klp::ui
