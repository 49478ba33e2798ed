// Lua_SCM against a real service program registered with the service
// manager for the test and removed afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include "DebugOutputRecorder.h"
#include "ChildProcess.h"
#include "LogLines.h"
#include "ScriptRun.h"
#include "ServiceCommand.h"
#include "TestPaths.h"
#include "TextConvert.h"
#include "WinHandles.h"

namespace klp::test {
namespace {

// The fixture service, installed for one test.
class TestService {
 public:
  // A failed step leaves service_ empty instead of throwing, so a test must check installed()
  // before it goes on. Creating a service needs administrator rights.
  TestService(const std::wstring& name, const std::wstring& switches) : name_(name) {
    manager_.reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    // The quotes keep a path with spaces in one piece, apart from the switches that follow it.
    const std::wstring binary = L"\"" + FixturePath(L"klptestsvc.exe") + L"\" " + switches;
    service_.reset(CreateServiceW(manager_.get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                  SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                  binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  }
  // DeleteService only marks the entry. The service manager drops it once the service has stopped
  // and its last handle is closed, so a process still running is ended first, and service_ closes
  // after this body.
  ~TestService() {
    if (!service_) return;
    SERVICE_STATUS_PROCESS status{};
    DWORD size = 0;
    if (QueryServiceStatusEx(service_.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                             &size) &&
        status.dwProcessId != 0) {
      EndProcess(status.dwProcessId);
    }
    DeleteService(service_.get());
  }
  TestService(const TestService&) = delete;
  TestService& operator=(const TestService&) = delete;

  bool installed() const { return static_cast<bool>(service_); }
  // If the query fails, the zeroed status gives 0, which equals none of the service states.
  DWORD State() const {
    SERVICE_STATUS status{};
    QueryServiceStatus(service_.get(), &status);
    return status.dwCurrentState;
  }

 private:
  std::wstring name_;
  UniqueServiceHandle manager_;
  UniqueServiceHandle service_;
};

TEST(ScmTest, ServiceThatIsNotInstalledNeedsNothing) {
  // Even "restart" succeeds here, though the same word is false for an installed service: a
  // missing service settles the result before the word does.
  for (const char* command : {"start", "stop", "restart"}) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(RunForBoolean(std::string("return Lua_SCM('KlpNoSuchService', '") + command + "')"));
  }
}

TEST(ScmTest, StartsAndStopsAndWaitsForTheState) {
  // The folder is declared before the service and so destroyed after it: the process writing the
  // log has ended by then.
  TempDir dir;
  const std::wstring log = dir / L"service.log";
  TestService service(L"KlpScmCycle", L"--start-delay=1000 --log=" + log);
  ASSERT_TRUE(service.installed());
  struct Step {
    const char* command;
    DWORD state;
  } steps[] = {
      {"start", SERVICE_RUNNING},  // returns only once the delayed start is done
      {"START", SERVICE_RUNNING},  // already running
      {"stop", SERVICE_STOPPED},
      {"Stop", SERVICE_STOPPED},   // already stopped
      {"sTaRt", SERVICE_RUNNING},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    EXPECT_TRUE(RunForBoolean("return Lua_SCM(name, command)", {{"name", L"KlpScmCycle"}, {"command", Utf8ToWide(step.command)}}));
    EXPECT_EQ(service.State(), step.state);
  }
  // Five commands leave only four lines, because a command whose state is already reached sends
  // nothing to the service.
  EXPECT_EQ(ReadLogLines(log), (std::vector<std::wstring>{L"running", L"stop", L"stopped", L"running"}));
}

TEST(ScmTest, OtherCommandWordsAreFalse) {
  TestService service(L"KlpScmWords", L"");
  ASSERT_TRUE(service.installed());
  // The last word ends in a space: case is ignored, but blanks are not trimmed.
  for (const char* command : {"restart", "", "start "}) {
    SCOPED_TRACE(command);
    DebugOutputRecorder debug;
    EXPECT_FALSE(RunForBoolean(std::string("return Lua_SCM('KlpScmWords', '") + command + "')"));
    const auto lines = debug.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"qv Unknow Error in fun:Lua_SCM\r\n");
    EXPECT_EQ(lines[1], L"qv qv file:installer/src/Common/ScriptEngine/ServiceCommand.cpp\r\n");
    EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_STOPPED));
  }
}

TEST(ScmTest, WaitForAServiceThatNeverGetsThereEnds) {
  TestService service(L"KlpScmStuck", L"--never-running");
  ASSERT_TRUE(service.installed());
  DebugOutputRecorder debug;
  const ULONGLONG start = GetTickCount64();
  // Called directly rather than through Lua_SCM, so that the test can give its own wait of 1500
  // ms. The bounds below check that the whole wait was used and that it ended soon after.
  EXPECT_FALSE(RunServiceCommand(L"KlpScmStuck", L"start", 1500));
  const ULONGLONG elapsed = GetTickCount64() - start;
  EXPECT_GE(elapsed, 1500u);
  EXPECT_LT(elapsed, 5000u);
  EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_START_PENDING));
  const auto lines = debug.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], L"qv Unknow Error in fun:Lua_SCM\r\n");
  EXPECT_EQ(lines[3], L"qv qv err:" + std::to_wstring(ERROR_SERVICE_REQUEST_TIMEOUT) + L"\r\n");
}

}  // namespace
}  // namespace klp::test
