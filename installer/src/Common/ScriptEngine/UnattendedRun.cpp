/*
 * Decides whether a message box is shown or answered without a person. SetUnattendedRun stores the
 * name of a script global and a log function in one process-wide state; AskOrAnswer asks
 * IsUnattended each time, then either calls MessageBoxW or logs and returns the answer its caller
 * passed in. DefaultAnswer works apart from that state, from the style bits alone.
 */
#include "UnattendedRun.h"

#include <utility>

#include "DebugOutput.h"
#include "KLPScriptEngine.h"

namespace klp {
namespace {

struct UnattendedState {
  std::string silentGlobal;
  std::function<void(const std::wstring&)> log;
};

UnattendedState& State() {
  static UnattendedState state;
  return state;
}

const wchar_t* AnswerName(int answer) {
  switch (answer) {
    case IDOK: return L"OK";
    case IDCANCEL: return L"Cancel";
    case IDABORT: return L"Abort";
    case IDRETRY: return L"Retry";
    case IDIGNORE: return L"Ignore";
    case IDYES: return L"Yes";
    case IDNO: return L"No";
    case IDTRYAGAIN: return L"Try again";
    case IDCONTINUE: return L"Continue";
    default: return L"?";
  }
}

}  // namespace

void SetUnattendedRun(const char* silentGlobal, std::function<void(const std::wstring&)> log) {
  State().silentGlobal = silentGlobal;
  State().log = std::move(log);
}

bool IsUnattended() {
  const std::string& global = State().silentGlobal;
  // Until SetUnattendedRun has stored a name, the run counts as attended and the script engine is
  // not asked.
  return !global.empty() && KLPScriptEngine::Instance().GetGlobalBool(global.c_str());
}

int DefaultAnswer(UINT style) {
  // The row number is the MB_ type value, 0 to 6, so the rows must stay in this order.
  static const int kButtons[][3] = {
      {IDOK, 0, 0},                      // MB_OK
      {IDOK, IDCANCEL, 0},               // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},      // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},           // MB_YESNOCANCEL
      {IDYES, IDNO, 0},                  // MB_YESNO
      {IDRETRY, IDCANCEL, 0},            // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
  };
  const UINT type = style & MB_TYPEMASK;
  if (type >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
  const UINT which = (style & MB_DEFMASK) >> 8;  // 0 for the first button
  const int* buttons = kButtons[type];
  // MB_YESNO with MB_DEFBUTTON2 gives which = 1 and so IDNO. A button the box lacks, such as a
  // third one there (a 0 entry) or a fourth, falls back to the first.
  return which < 3 && buttons[which] ? buttons[which] : buttons[0];
}

int AskOrAnswer(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style,
                int unattendedAnswer) {
  if (!IsUnattended()) return MessageBoxW(owner, text.c_str(), caption.c_str(), style);
  const std::wstring line =
      L"Unattended run: the box \"" + caption + L"\" was not shown: " + text + L" -> " + AnswerName(unattendedAnswer);
  DebugLine(L"%s", line.c_str());
  if (State().log) State().log(line);
  return unattendedAnswer;
}

}  // namespace klp
