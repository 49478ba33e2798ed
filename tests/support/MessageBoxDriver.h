// Answers message boxes of a process like a person would: finds each box
// (a "#32770" dialog of that process), reads its caption, text and buttons,
// and presses the button that the test's policy chooses.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace klp::test {

struct MessageBoxInfo {
  DWORD processId = 0;
  std::wstring caption;
  std::wstring text;
  std::vector<std::pair<int, std::wstring>> buttons;  // control id, label
  bool HasButton(int id) const;
};

// Returns the id of the button to press (IDOK, IDCANCEL, IDYES, ...), or 0
// to leave the box open (it is still recorded, once).
using MessageBoxAnswer = std::function<int(const MessageBoxInfo&)>;

// Presses `id` whatever the box says.
MessageBoxAnswer Always(int id);

class MessageBoxDriver {
 public:
  // Watches the boxes of `processId` (or of any process in `processIds`
  // returned by the callable, for a process tree).
  explicit MessageBoxDriver(MessageBoxAnswer answer, DWORD processId = GetCurrentProcessId());
  MessageBoxDriver(MessageBoxAnswer answer, std::function<bool(DWORD)> ownsProcess);
  ~MessageBoxDriver();
  MessageBoxDriver(const MessageBoxDriver&) = delete;
  MessageBoxDriver& operator=(const MessageBoxDriver&) = delete;

  std::vector<MessageBoxInfo> Seen() const;

 private:
  void Watch();

  MessageBoxAnswer answer_;
  std::function<bool(DWORD)> ownsProcess_;
  mutable std::mutex mutex_;
  std::vector<MessageBoxInfo> seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace klp::test
