// dbgcapture <command line>
// Runs the program as its debugger and prints every debug-output line of it
// and of its children as UTF-8, one per line, with \r and \n (and \\) written
// as escapes, so a trace reads exactly as it was written. Lines of child
// processes begin with "[pid N] ". Message boxes are answered with their
// first button of OK, Yes, Retry, Cancel, No, Abort, Ignore and printed as
// "[box] caption: text". Exits with the program's exit code.
//   --timeout=SECONDS   kill the tree after that long (default 120)
#include <windows.h>

#include <cwchar>
#include <string>

#include "ProcessRun.h"
#include "TextConvert.h"

namespace {

using klp::test::MessageBoxInfo;

std::wstring Escaped(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L'\r') out += L"\\r";
    else if (c == L'\n') out += L"\\n";
    else if (c == L'\\') out += L"\\\\";
    else out += c;
  }
  return out;
}

void Print(const std::wstring& line) {
  const std::string bytes = klp::WideToUtf8(line + L"\n");
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The rest of this program's command line after its own name, as typed.
const wchar_t* ArgumentsOf(const wchar_t* commandLine) {
  const wchar_t* p = commandLine;
  if (*p == L'"') {
    p = wcschr(p + 1, L'"');
    p = p ? p + 1 : commandLine + wcslen(commandLine);
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

int FirstButton(const MessageBoxInfo& box) {
  for (int id : {IDOK, IDYES, IDRETRY, IDCANCEL, IDNO, IDABORT, IDIGNORE}) {
    if (box.HasButton(id)) return id;
  }
  return box.buttons.empty() ? IDOK : box.buttons.front().first;
}

}  // namespace

int wmain() {
  std::wstring arguments = ArgumentsOf(GetCommandLineW());
  klp::test::RunOptions options;
  options.timeoutMs = 120000;
  if (arguments.rfind(L"--timeout=", 0) == 0) {
    options.timeoutMs = static_cast<DWORD>(_wtoi(arguments.c_str() + 10)) * 1000;
    arguments = std::wstring(ArgumentsOf(arguments.c_str()));
  }
  if (arguments.empty()) {
    Print(L"usage: dbgcapture [--timeout=SECONDS] <command line>");
    return 2;
  }
  options.answer = FirstButton;
  const klp::test::RunResult result = klp::test::RunProgram(arguments, options);
  if (!result.started) {
    Print(L"dbgcapture: cannot start the program (error " + std::to_wstring(result.startError) + L")");
    return 1;
  }
  size_t box = 0;
  for (size_t i = 0; i <= result.lines.size(); ++i) {
    for (; box < result.boxes.size() && result.boxes[box].linesBefore == i; ++box) {
      Print(L"[box] " + Escaped(result.boxes[box].caption) + L": " + Escaped(result.boxes[box].text));
    }
    if (i == result.lines.size()) break;
    const auto& line = result.lines[i];
    const std::wstring origin = line.processId == result.processId ? L"" : L"[pid " + std::to_wstring(line.processId) + L"] ";
    Print(origin + Escaped(line.text));
  }
  if (result.timedOut) Print(L"dbgcapture: timed out, the program and its children were killed");
  return static_cast<int>(result.exitCode);
}
