// The browser's service program against the service manager: installed
// with -i, removed with -u or -uu, as the install script runs them.
#include <gtest/gtest.h>

#include "StandIn.h"

namespace klp::test {
namespace {

const wchar_t kService[] = L"CorvoSvr";

class ServiceTest : public ::testing::Test {
 protected:
  // The default log sits at one fixed path for the whole machine, so lines of an earlier test,
  // including those its TearDown run wrote, would otherwise show up in ServiceLines().
  void SetUp() override { DeleteFileW(DefaultLogPath().c_str()); }
  void TearDown() override {
    // Whatever a failed test left installed must not leak into the next.
    RunAndWait(program_, L"-u", PayloadDir());
  }

  long Run(const std::wstring& option) { return RunAndWait(program_, option, PayloadDir()); }
  // Gives the first line a run is expected to record. RecordedText quotes and escapes both parts,
  // so Started(L"-i") begins with CorvoSvr.exe main("-i") and each backslash of the working folder
  // comes out doubled.
  std::string Started(const std::wstring& option) const {
    return "CorvoSvr.exe main(" + RecordedText(option) + ") cwd=" + RecordedText(PayloadDir());
  }
  // The service's own lines go to the default log: the service manager
  // starts it without the test's environment.
  static std::vector<std::string> ServiceLines() {
    // Start lines are left out here because their working folder is not part of what these tests
    // compare. A search from position 0 matches only at the start of a line, so it works as a
    // prefix test.
    std::vector<std::string> lines;
    for (const std::string& line : ReadLines(DefaultLogPath()))
      if (line.rfind("CorvoSvr.exe main(", 0) != 0) lines.push_back(line);
    return lines;
  }

  const std::wstring program_ = PayloadDir() + L"\\CorvoSvr.exe";
};

struct ServiceConfig {
  DWORD type = 0;
  DWORD startType = 0;
  std::wstring command;
};

// Opens the registered service for as long as the object lives. The members initialise in
// declaration order, which matters: handle needs manager, and openError has to read GetLastError()
// before another call can replace it. When the manager itself cannot be opened, openError holds
// that failure instead.
struct Service {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE handle = manager ? OpenServiceW(manager, kService, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_STOP)
                             : nullptr;
  DWORD openError = handle ? 0 : GetLastError();
  // The service manager drops a service marked for deletion only after its last open handle is
  // closed, so a Service object that outlives a removal would keep the registration alive.
  ~Service() {
    if (handle) CloseServiceHandle(handle);
    if (manager) CloseServiceHandle(manager);
  }
  // A failed query gives 0, which is no valid service state (SERVICE_STOPPED, the lowest, is 1),
  // so it cannot be mistaken for a real one.
  DWORD State() const {
    SERVICE_STATUS status{};
    return QueryServiceStatus(handle, &status) ? status.dwCurrentState : 0;
  }
  ServiceConfig Config() const {
    // The query writes the structure and the strings it points to into one block, so the buffer
    // has to be far larger than the structure alone.
    std::vector<BYTE> buffer(8192);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    DWORD needed = 0;
    if (!QueryServiceConfigW(handle, config, static_cast<DWORD>(buffer.size()), &needed)) return {};
    // lpBinaryPathName points into buffer, so the command is copied into a std::wstring before the
    // buffer goes away.
    return {config->dwServiceType, config->dwStartType, config->lpBinaryPathName};
  }
  // Asks for the stop, then polls, since a service may still be stopping when ControlService
  // returns. The result is the last state polled, so a timeout shows where the service got stuck.
  DWORD Stop() const {
    SERVICE_STATUS status{};
    ControlService(handle, SERVICE_CONTROL_STOP, &status);
    DWORD state = 0;
    WaitUntil([&] { return (state = State()) == SERVICE_STOPPED; }, 10000);
    return state;
  }
};

TEST_F(ServiceTest, InstallRegistersAndStartsItRemovalStopsAndDeletesIt) {
  for (const wchar_t* removal : {L"-u", L"-uu"}) {
    SCOPED_TRACE(WideToUtf8(removal));
    // The second round would otherwise find the first round's service lines in front of its own.
    DeleteFileW(DefaultLogPath().c_str());
    StandInLog log;
    ASSERT_EQ(Run(L"-i"), 0);
    {
      // The inner block closes these handles before the removal runs. Left open, they would hold
      // back the deletion, and the check for ERROR_SERVICE_DOES_NOT_EXIST below would fail.
      Service service;
      ASSERT_NE(service.handle, nullptr) << service.openError;
      EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_RUNNING));
      ServiceConfig config = service.Config();
      EXPECT_EQ(config.type, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
      EXPECT_EQ(config.startType, static_cast<DWORD>(SERVICE_AUTO_START));
      EXPECT_EQ(config.command, L"\"" + program_ + L"\" --service");
    }
    ASSERT_EQ(Run(removal), 0);
    Service removed;
    EXPECT_EQ(removed.handle, nullptr);
    EXPECT_EQ(removed.openError, static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));

    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               Started(L"-i"),
                               R"(CorvoSvr.exe install("CorvoSvr") -> 0)",
                               Started(removal),
                               R"(CorvoSvr.exe remove("CorvoSvr", )" + RecordedText(removal) + ") -> 0",
                           }));
    // The 1 in control(1) is SERVICE_CONTROL_STOP: removal stops the running service through the
    // service manager before it deletes it.
    EXPECT_EQ(ServiceLines(), (std::vector<std::string>{
                                  R"(CorvoSvr.exe ServiceMain("CorvoSvr"))",
                                  "CorvoSvr.exe control(1)",
                                  "CorvoSvr.exe stopped()",
                              }));
  }
}

TEST_F(ServiceTest, StopsWhenTheServiceManagerSaysSo) {
  ASSERT_EQ(Run(L"-i"), 0);
  Service service;
  ASSERT_NE(service.handle, nullptr);
  EXPECT_EQ(service.Stop(), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(ServiceLines().back(), "CorvoSvr.exe stopped()");
}

// A service that is registered but not running (so the installer did not
// remove it first) is taken over by the copy that installs now.
TEST_F(ServiceTest, InstallOverARegisteredServicePointsItAtTheNewCopy) {
  ASSERT_EQ(RunAndWait(OlderPayloadDir() + L"\\CorvoSvr.exe", L"-i", OlderPayloadDir()), 0);
  // The temporary Service lives until the end of this statement, so no handle is open when the
  // second install runs.
  EXPECT_EQ(Service().Stop(), static_cast<DWORD>(SERVICE_STOPPED));
  StandInLog log;
  ASSERT_EQ(Run(L"-i"), 0);
  Service service;
  EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(service.Config().command, L"\"" + program_ + L"\" --service");
  EXPECT_EQ(log.Lines().back(), R"(CorvoSvr.exe install("CorvoSvr") -> 0)");
}

TEST_F(ServiceTest, RemovingWhatIsNotInstalledSaysSo) {
  StandInLog log;
  // The exit code is the Win32 error itself, 1060, the same number that the recorded line ends
  // with.
  EXPECT_EQ(Run(L"-uu"), static_cast<long>(ERROR_SERVICE_DOES_NOT_EXIST));
  EXPECT_EQ(log.Lines().back(), R"(CorvoSvr.exe remove("CorvoSvr", "-uu") -> 1060)");
}

}  // namespace
}  // namespace klp::test
