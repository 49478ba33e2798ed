// What an assistive tool does with a window of another process: reads its
// client area through Microsoft Active Accessibility (AccessibleObjectFromWindow,
// the client's children as simple elements), asks a child for its default
// action, follows the window's events (an out-of-context SetWinEventHook,
// delivered while this thread pumps messages) and types on the keyboard
// (SendInput, to the foreground window).
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "WinHandles.h"

namespace klp::test {

// One child as a screen reader reads it.
struct AccessibleItem {
  long id = 0;
  long role = 0;
  std::wstring name, value, action;
  long state = 0;
  RECT location{0, 0, 0, 0};  // screen pixels
};

// "push button focusable", as the test output shows a child.
std::wstring Describe(const AccessibleItem& item);
// The states a screen reader announces for these wizards.
constexpr long kAnnouncedStates = STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED |
                                  STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE;

class AccessibleWindow {
 public:
  explicit AccessibleWindow(HWND window);
  bool Connected() const { return static_cast<bool>(object_); }
  HRESULT ConnectResult() const { return connect_; }

  long Count() const;
  AccessibleItem Child(long id) const;
  std::vector<AccessibleItem> Children() const;
  // The first child of that role and name; 0 when there is none.
  long Find(long role, const std::wstring& name) const;
  // The focused child's id, CHILDID_SELF for the client itself, -1 when the
  // focus is elsewhere.
  long Focus() const;
  HRESULT DoDefaultAction(long id) const;
  // The child id accNavigate reaches, 0 when none.
  long Navigate(long direction, long from) const;
  long HitTest(POINT screen) const;
  std::wstring ClientName() const;

 private:
  ScopedCoInitialize com_;  // outlives the object: declared first
  ComPtr<IAccessible> object_;
  HRESULT connect_ = E_FAIL;
};

class WinEventLog {
 public:
  struct Event {
    DWORD event;
    HWND window;
    LONG object, child;
  };
  // Every event of the process's windows from now on.
  explicit WinEventLog(DWORD processId);
  ~WinEventLog();
  WinEventLog(const WinEventLog&) = delete;
  WinEventLog& operator=(const WinEventLog&) = delete;

  std::vector<Event> Events() const { return events_; }
  void Clear() { events_.clear(); }
  // Pumps this thread's messages until an event of that kind on the
  // client arrived (of that child unless `child` is -1); stretched time.
  bool WaitFor(DWORD event, long child, unsigned long ms);
  int CountOf(DWORD event) const;

 private:
  static void CALLBACK Record(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD);
  HWINEVENTHOOK hook_ = nullptr;
  std::vector<Event> events_;
};

// Pumps this thread's messages for the time (stretched): out-of-context
// events and COM's replies arrive through them.
void PumpFor(unsigned long ms);
// A key pressed and released (with Shift held when asked), and text typed,
// as the keyboard sends them to the foreground window.
void PressKey(WORD key, bool shift = false);
void TypeText(const std::wstring& text);
// Makes the window the foreground one, as a click into it would.
bool BringToForeground(HWND window);

}  // namespace klp::test
