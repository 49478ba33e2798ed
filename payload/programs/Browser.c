/* The browser's main program. It records its switches and ends, unless it
 * is asked to stay ("--stay" among its arguments, or CORVO_STANDIN_STAY set
 * in its environment for starts that the test does not control): then it
 * shows a top-level window of the browser's class until the window is
 * closed, which is what the installer's running-browser check looks for. */
#include <windows.h>
#include <shellapi.h>

#include "Record.h"

#define WINDOW_CLASS L"Corvo"

static void RecordWindow(const char* event) {
  RecordLine line;
  RecordBegin(&line, "Corvo.exe", event);
  RecordWide(&line, WINDOW_CLASS);
  RecordWrite(&line);
}

static int AskedToStay(void) {
  int count = 0;
  int stay = GetEnvironmentVariableW(L"CORVO_STANDIN_STAY", NULL, 0) > 1;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; argv && i < count; ++i) {
    if (lstrcmpW(argv[i], L"--stay") == 0) stay = 1;
  }
  LocalFree(argv);
  return stay;
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      RecordWindow("window_close");
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show) {
  RecordProgramStart();
  if (!AskedToStay()) return 0;

  WNDCLASSEXW windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  windowClass.lpszClassName = WINDOW_CLASS;
  if (!RegisterClassExW(&windowClass)) return 1;
  HWND window = CreateWindowExW(0, WINDOW_CLASS, L"Corvo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480,
                                320, NULL, NULL, instance, NULL);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  RecordWindow("window_open");

  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
