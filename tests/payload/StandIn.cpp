/*
 * Runs payload programs as child processes and reads back what they record. While a StandInLog
 * lives, children inherit CORVO_STANDIN_LOG and write to its private file, which Lines() reads
 * afresh on each call. RecordedText builds the quoted form that expected lines are compared with.
 */
#include "StandIn.h"

#include <sstream>

#include "ChildProcess.h"
#include "WinHandles.h"

namespace klp::test {

std::wstring PayloadDir() { return BuildDir() + L"\\payload"; }
std::wstring OlderPayloadDir() { return BuildDir() + L"\\payload-" STANDIN_OLDER_VERSION; }
std::wstring DefaultLogPath() { return L"C:\\ProgramData\\CorvoStandIn\\calls.log"; }

// The members build on each other in declaration order: folder, path, variable. Destruction runs
// backwards, so the variable is dropped before the folder it points into.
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
  LaunchOptions options;
  options.directory = folder;
  ChildProcess child(program, arguments, options);
  // STILL_ACTIVE (259) stands for both a failed start and a timeout, so a program that really
  // exits with 259 is reported as -1 too.
  const DWORD code = child.started() ? child.Wait(timeoutMs) : STILL_ACTIVE;
  return code == STILL_ACTIVE ? -1 : static_cast<long>(code);
}

std::string RecordedText(const std::wstring& text) {
  std::string quoted = "\"";
  // Escaping byte by byte is sound in UTF-8, where bytes of multi-byte characters never equal a
  // backslash or a quote.
  for (char c : WideToUtf8(text)) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

bool ServiceInstalled() {
  UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  return manager && static_cast<bool>(UniqueServiceHandle(OpenServiceW(manager.get(), L"CorvoSvr", SERVICE_QUERY_STATUS)));
}

}  // namespace klp::test
