/*
 * Launches a program from its full path and hands the caller the process handle to wait on.
 */
#include "StartProgram.h"

#include "DebugOutput.h"

namespace klp {

UniqueHandle StartProgram(const std::wstring& program, const std::wstring& arguments, WORD show) {
  // The quotes keep a path with spaces as one argument.
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag `wShowWindow` is ignored.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the mutable buffer.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    DebugLine(L"CreateProcessW %s failed!\r\n", program.c_str());
    KLP_REPORT_PLAIN();
    return UniqueHandle();
  }
  const UniqueHandle thread(process.hThread);  // only the process is waited on
  return UniqueHandle(process.hProcess);
}

}  // namespace klp
