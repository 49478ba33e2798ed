/*
 * A background thread looks through the top-level windows, pausing 30 ms between rounds, and
 * gathers the visible dialogs whose process the ownsProcess callable accepts. It reads each new
 * one's caption, text and buttons, asks the answer callable for a button and posts the click. The
 * window callbacks hand their results out through the LPARAM, which points to a Search or a
 * MessageBoxInfo. Both callables run on the watching thread, and only the list of seen boxes is
 * shared under the mutex.
 */
#include "MessageBoxDriver.h"

#include <algorithm>
#include <set>

namespace klp::test {
namespace {

std::wstring WindowText(HWND window) {
  wchar_t buffer[4096] = L"";
  GetWindowTextW(window, buffer, 4096);
  return buffer;
}

std::wstring ClassName(HWND window) {
  wchar_t buffer[256] = L"";
  GetClassNameW(window, buffer, 256);
  return buffer;
}

struct Search {
  const std::function<bool(DWORD)>* ownsProcess;
  std::vector<std::pair<HWND, DWORD>> boxes;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (IsWindowVisible(window) && ClassName(window) == L"#32770" && (*search->ownsProcess)(pid)) {
    search->boxes.emplace_back(window, pid);
  }
  return TRUE;
}

BOOL CALLBACK CollectControl(HWND control, LPARAM param) {
  auto* info = reinterpret_cast<MessageBoxInfo*>(param);
  const std::wstring cls = ClassName(control);
  const std::wstring text = WindowText(control);
  // A Static without text, such as one that holds only an icon, adds nothing.
  if (cls == L"Static" && !text.empty()) {
    info->text += text;
  } else if (cls == L"Button") {
    info->buttons.emplace_back(GetDlgCtrlID(control), text);
  }
  return TRUE;
}

}  // namespace

bool MessageBoxInfo::HasButton(int id) const {
  return std::any_of(buttons.begin(), buttons.end(), [id](const auto& b) { return b.first == id; });
}

MessageBoxAnswer Always(int id) {
  return [id](const MessageBoxInfo&) { return id; };
}

MessageBoxDriver::MessageBoxDriver(MessageBoxAnswer answer, DWORD processId)
    : MessageBoxDriver(std::move(answer), [processId](DWORD pid) { return pid == processId; }) {}

// The thread starts in the last initializer because Watch uses the other members at once, so
// thread_ must stay the last member declared.
MessageBoxDriver::MessageBoxDriver(MessageBoxAnswer answer, std::function<bool(DWORD)> ownsProcess)
    : answer_(std::move(answer)), ownsProcess_(std::move(ownsProcess)), thread_([this] { Watch(); }) {}

MessageBoxDriver::~MessageBoxDriver() {
  stop_ = true;
  // Waits for the round in progress, so the answer callable may still be called until this
  // returns.
  thread_.join();
}

std::vector<MessageBoxInfo> MessageBoxDriver::Seen() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return seen_;
}

void MessageBoxDriver::Watch() {
  std::set<HWND> answered;
  while (!stop_) {
    Search search{&ownsProcess_, {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&search));
    std::set<HWND> present;
    for (const auto& [window, pid] : search.boxes) {
      present.insert(window);
      if (answered.count(window)) continue;
      MessageBoxInfo info;
      info.processId = pid;
      info.caption = WindowText(window);
      EnumChildWindows(window, CollectControl, reinterpret_cast<LPARAM>(&info));
      // Shown before its buttons exist (a slow machine): read it next round.
      if (info.buttons.empty()) continue;
      // Called without holding the mutex, so the callable may itself use Seen.
      const int id = answer_(info);
      {
        std::lock_guard<std::mutex> hold(mutex_);
        seen_.push_back(info);
      }
      // Marked even when the answer is 0, so a box left open is not recorded again each round.
      answered.insert(window);
      // Posted rather than sent, so this thread does not wait for the box to handle the click.
      if (id != 0) PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
    }
    // A closed box's handle may be reused by a later one.
    for (auto it = answered.begin(); it != answered.end();) {
      it = present.count(*it) ? std::next(it) : answered.erase(it);
    }
    Sleep(30);
  }
}

}  // namespace klp::test
