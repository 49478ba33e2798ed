#include "StandIn.h"

#include <sstream>

namespace klp::test {

std::wstring PayloadDir() { return BuildDir() + L"\\payload"; }
std::wstring OlderPayloadDir() { return BuildDir() + L"\\payload-" STANDIN_OLDER_VERSION; }
std::wstring DefaultLogPath() { return L"C:\\ProgramData\\CorvoStandIn\\calls.log"; }

StandInLog::StandInLog() : path_(dir_ / L"calls.log"), env_(L"CORVO_STANDIN_LOG", path_.c_str()) {}

std::vector<std::string> StandInLog::Lines() const { return ReadLines(path_); }

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  std::istringstream text(ReadFile(path));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

long RunAndWait(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder,
                DWORD timeoutMs) {
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{sizeof startup};
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process))
    return -1;
  long code = -1;
  DWORD exitCode = 0;
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0 &&
      GetExitCodeProcess(process.hProcess, &exitCode))
    code = static_cast<long>(exitCode);
  else
    TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

std::string Quoted(const std::wstring& text) {
  std::string quoted = "\"";
  for (char c : Utf8(text)) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace klp::test
