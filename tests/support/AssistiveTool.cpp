/*
 * Inspects and drives a window of another process the way a screen reader and a keyboard would.
 * AccessibleWindow fetches one IAccessible when it is built and puts its queries through that
 * pointer, naming children by number; without an object they give fallback values. WinEventLog
 * gathers events through a hook whose callback finds the log by a global pointer and runs while
 * this thread pumps messages, so waits for events pump instead of sleeping. Keystrokes go to
 * whichever window is in front, so BringToForeground belongs before PressKey and TypeText.
 */
#include "AssistiveTool.h"

#include <map>

#include "TestPaths.h"
#include "UiDriver.h"

namespace klp::test {
namespace {

// IAccessible's id written out here, apart from the product's own constant:
// a wrong one there must fail these tests, not agree with them.
const IID kAccessibleId = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

VARIANT Id(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// Takes over the BSTR: the text is copied by its stored length, so embedded nulls survive, and the
// BSTR is freed here. The caller must not use it afterwards; null gives an empty string.
std::wstring TakeText(BSTR text) {
  std::wstring result = text ? std::wstring(text, SysStringLen(text)) : L"";
  SysFreeString(text);
  return result;
}

// An answer of another type, such as VT_EMPTY for "nothing", becomes `none`, which each caller
// picks outside its valid results.
long Number(const VARIANT& v, long none) { return v.vt == VT_I4 ? v.lVal : none; }

WinEventLog* g_log = nullptr;  // the hook's callback has no context of its own

}  // namespace

// A focusable, checked box named Run gives: check box "Run" focusable checked. States appear in
// the order of the table below, and a role missing from the table, say 12, is written as "role
// 12".
std::wstring Describe(const AccessibleItem& item) {
  static const std::map<long, const wchar_t*> roles = {
      {ROLE_SYSTEM_PUSHBUTTON, L"push button"}, {ROLE_SYSTEM_CHECKBUTTON, L"check box"},
      {ROLE_SYSTEM_RADIOBUTTON, L"radio button"}, {ROLE_SYSTEM_TEXT, L"editable text"},
      {ROLE_SYSTEM_LINK, L"link"},               {ROLE_SYSTEM_PROGRESSBAR, L"progress bar"},
      {ROLE_SYSTEM_STATICTEXT, L"static text"},  {ROLE_SYSTEM_GRAPHIC, L"graphic"},
  };
  const auto role = roles.find(item.role);
  std::wstring text = role != roles.end() ? role->second : L"role " + std::to_wstring(item.role);
  text += L" \"" + item.name + L"\"";
  if (!item.value.empty()) text += L" value \"" + item.value + L"\"";
  static const std::pair<long, const wchar_t*> states[] = {
      {STATE_SYSTEM_FOCUSED, L"focused"},         {STATE_SYSTEM_FOCUSABLE, L"focusable"},
      {STATE_SYSTEM_CHECKED, L"checked"},         {STATE_SYSTEM_UNAVAILABLE, L"unavailable"},
      {STATE_SYSTEM_INVISIBLE, L"invisible"},     {STATE_SYSTEM_LINKED, L"linked"},
  };
  for (const auto& [bit, name] : states) {
    if (item.state & bit) text += std::wstring(L" ") + name;
  }
  return text;
}

AccessibleWindow::AccessibleWindow(HWND window) {
  connect_ = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kAccessibleId,
                                        object_.receiveVoid());
}

// The -1 also makes the loop in Children, which starts at 1, run zero times.
long AccessibleWindow::Count() const {
  long count = 0;
  if (!object_ || FAILED(object_->get_accChildCount(&count))) return -1;
  return count;
}

// Each property is asked for on its own, so one that the window does not support keeps its default
// and the others are still filled in. Without an object even the id stays 0.
AccessibleItem AccessibleWindow::Child(long id) const {
  AccessibleItem item;
  if (!object_) return item;
  item.id = id;
  const VARIANT child = Id(id);
  BSTR text = nullptr;
  if (SUCCEEDED(object_->get_accName(child, &text))) item.name = TakeText(text);
  // TakeText has freed the previous string. A call may succeed with S_FALSE and leave the pointer
  // alone, and a stale one would then be freed twice.
  text = nullptr;
  if (SUCCEEDED(object_->get_accValue(child, &text))) item.value = TakeText(text);
  text = nullptr;
  if (SUCCEEDED(object_->get_accDefaultAction(child, &text))) item.action = TakeText(text);
  VARIANT v;
  VariantInit(&v);
  if (SUCCEEDED(object_->get_accRole(child, &v))) item.role = Number(v, 0);
  VariantInit(&v);
  if (SUCCEEDED(object_->get_accState(child, &v))) item.state = Number(v, 0);
  long left = 0, top = 0, width = 0, height = 0;
  if (SUCCEEDED(object_->accLocation(&left, &top, &width, &height, child))) {
    // accLocation reports a size, RECT holds edges: left 10 and width 80 give right 90.
    item.location = {left, top, left + width, top + height};
  }
  return item;
}

std::vector<AccessibleItem> AccessibleWindow::Children() const {
  std::vector<AccessibleItem> items;
  const long count = Count();
  // Simple children are numbered from 1, because 0 is CHILDID_SELF, the client itself. That is why
  // Find can use 0 for "none".
  for (long id = 1; id <= count; ++id) items.push_back(Child(id));
  return items;
}

long AccessibleWindow::Find(long role, const std::wstring& name) const {
  for (const AccessibleItem& item : Children()) {
    if (item.role == role && item.name == name) return item.id;
  }
  return 0;
}

// A successful call with an empty VARIANT means that nothing here has the focus; it ends as -1,
// like a failure, since 0 already stands for the client.
long AccessibleWindow::Focus() const {
  VARIANT v;
  VariantInit(&v);
  if (!object_ || FAILED(object_->get_accFocus(&v))) return -1;
  return Number(v, -1);
}

HRESULT AccessibleWindow::DoDefaultAction(long id) const {
  return object_ ? object_->accDoDefaultAction(Id(id)) : E_FAIL;
}

long AccessibleWindow::Navigate(long direction, long from) const {
  VARIANT v;
  VariantInit(&v);
  // S_FALSE, the answer when nothing lies in that direction, passes SUCCEEDED, so the test is for
  // S_OK itself.
  if (!object_ || object_->accNavigate(direction, Id(from), &v) != S_OK) return 0;
  return Number(v, 0);
}

long AccessibleWindow::HitTest(POINT screen) const {
  VARIANT v;
  VariantInit(&v);
  // A point outside the object gives S_FALSE, hence the test for S_OK; 0 is a real hit on the
  // client, so a miss is -1.
  if (!object_ || object_->accHitTest(screen.x, screen.y, &v) != S_OK) return -1;
  return Number(v, -1);
}

std::wstring AccessibleWindow::ClientName() const {
  BSTR text = nullptr;
  if (!object_ || FAILED(object_->get_accName(Id(CHILDID_SELF), &text))) return L"";
  return TakeText(text);
}

// Only one log may live at a time, as the callback serves the one in g_log. Create, pump and
// destroy it on the same thread: the hook delivers to the thread that set it, and that thread has
// to remove it.
WinEventLog::WinEventLog(DWORD processId) {
  g_log = this;
  hook_ = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &WinEventLog::Record, processId, 0,
                          WINEVENT_OUTOFCONTEXT);
}

WinEventLog::~WinEventLog() {
  if (hook_) UnhookWinEvent(hook_);
  g_log = nullptr;
}

void CALLBACK WinEventLog::Record(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (g_log) g_log->events_.push_back({event, window, object, child});
}

bool WinEventLog::WaitFor(DWORD event, long child, unsigned long ms) {
  // Looks through everything recorded so far, so an event from before the call satisfies the wait
  // at once. Call Clear before the action when only a new event should count.
  auto arrived = [&] {
    for (const Event& e : events_) {
      if (e.event == event && e.object == OBJID_CLIENT && (child == -1 || e.child == child)) return true;
    }
    return false;
  };
  return UiDriver::PumpUntil(arrived, ScaledWait(ms));
}

int WinEventLog::CountOf(DWORD event) const {
  int count = 0;
  // The comparison adds 0 or 1. Events of other objects, such as the caret or the window frame,
  // are left out, as in WaitFor.
  for (const Event& e : events_) count += e.event == event && e.object == OBJID_CLIENT;
  return count;
}

void PumpFor(unsigned long ms) { UiDriver::Pump(ScaledWait(ms)); }

// Shift goes down first and up last, so it is held around both key events. All of them go in one
// SendInput call, which keeps other input from slipping in between.
void PressKey(WORD key, bool shift) {
  std::vector<INPUT> inputs;
  auto add = [&inputs](WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  if (shift) add(VK_SHIFT, false);
  add(key, false);
  add(key, true);
  if (shift) add(VK_SHIFT, true);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  PumpFor(200);  // the other process reads its queue meanwhile
}

void TypeText(const std::wstring& text) {
  for (const wchar_t c : text) {
    INPUT inputs[2] = {};
    for (int i = 0; i < 2; ++i) {
      inputs[i].type = INPUT_KEYBOARD;
      // With KEYEVENTF_UNICODE the scan code field carries a UTF-16 unit and the virtual key stays
      // 0, so the keyboard layout plays no part. A character outside the basic plane goes out as
      // its two surrogates, each pressed and released.
      inputs[i].ki.wScan = c;
      inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
    }
    SendInput(2, inputs, sizeof(INPUT));
  }
  PumpFor(200);
}

bool BringToForeground(HWND window) {
  SetForegroundWindow(window);
  // Windows may refuse the request or carry it out late, so the result comes from watching which
  // window really is in front.
  return WaitUntil([window] { return GetForegroundWindow() == window; }, 5000);
}

}  // namespace klp::test
