/*
 * Keeps a small window responsive while the offer is fetched on a worker thread. The calling
 * thread makes the window, starts the worker and pumps messages until the worker ends, then takes
 * the result from a structure both threads share. Without a product id, or if the thread cannot
 * start, the fetch runs directly on the calling thread.
 */
#include "OfferWait.h"

#include <windows.h>

#include <optional>

#include "KLPScriptEngine.h"
#include "SingleInstance.h"
#include "WinHandles.h"

namespace klp {
namespace {

using UniqueWindow = UniqueResource<HWND, NullHandleTraits<HWND, DestroyWindow>>;

// Lives on the caller's stack, which works because the caller does not return before the worker
// has ended.
struct Fetch {
  KLPScriptEngine* engine;
  std::optional<OfferInfo> offer;
};

DWORD WINAPI FetchWorker(LPVOID argument) {
  auto* fetch = static_cast<Fetch*>(argument);
  fetch->offer = FetchOfferInfo(*fetch->engine);
  return 0;
}

UniqueWindow ShowWaitingWindow(const std::wstring& title) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_WAIT);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kOfferWaitClass;
  RegisterClassExW(&windowClass);
  // Used to centre the window: on a 1920 x 1080 screen it lands at (800, 480).
  constexpr int kWidth = 320, kHeight = 120;
  UniqueWindow window(CreateWindowExW(0, kOfferWaitClass, title.c_str(), WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                      (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2,
                                      (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2, kWidth, kHeight, nullptr, nullptr,
                                      windowClass.hInstance, nullptr));
  if (!window) return window;
  RECT client{};
  GetClientRect(window.get(), &client);
  HWND text = CreateWindowExW(0, L"STATIC", L"正在获取信息...", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, 0,
                              0, client.right, client.bottom, window.get(), nullptr, windowClass.hInstance, nullptr);
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  // Paints at once, before the message loop runs.
  UpdateWindow(window.get());
  return window;
}

}  // namespace

OfferInfo FetchOfferShowingAWait(KLPScriptEngine& engine) {
  if (engine.GetGlobalString("global_downloader_id").empty()) return FetchOfferInfo(engine);
  const UniqueWindow window = ShowWaitingWindow(engine.GetGlobalString("global_product_name"));
  // The script state is the worker's alone until it ends: this thread only
  // keeps the window answering.
  Fetch fetch{&engine, std::nullopt};
  const UniqueHandle worker(CreateThread(nullptr, 0, FetchWorker, &fetch, 0, nullptr));
  if (!worker) return FetchOfferInfo(engine);
  HANDLE waitFor = worker.get();
  // With one handle, WAIT_OBJECT_0 means the worker has ended; WAIT_OBJECT_0 + 1 means messages
  // are waiting. The inner loop empties the queue, since messages already seen do not wake the
  // next wait.
  while (MsgWaitForMultipleObjects(1, &waitFor, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // The worker filled `offer` before it ended, so it holds a value here.
  return std::move(*fetch.offer);
}

}  // namespace klp
