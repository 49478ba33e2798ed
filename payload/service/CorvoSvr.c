/* The browser's service program, a real Windows service:
 *   -i         registers itself with the service manager (own process,
 *              automatic start, this file's full path) and starts it
 *   -u, -uu    stops the service and removes it (the log line of the start
 *              says which switch it was)
 *   --service  the command line that the service manager starts: reports
 *              RUNNING until it is told to stop
 * Install and removal wait until the service has reached its state, so a
 * caller that waits for this program may rely on it. */
#include <windows.h>
#include <shellapi.h>

#include "Record.h"

#define SERVICE_NAME L"CorvoSvr"
#define STATE_WAIT_MS 15000

static SERVICE_STATUS_HANDLE statusHandle;
static SERVICE_STATUS status;
static HANDLE stopEvent;

static void RecordOutcome(const char* operation, const wchar_t* option, DWORD error) {
  RecordLine line;
  RecordBegin(&line, "CorvoSvr.exe", operation);
  RecordWide(&line, SERVICE_NAME);
  if (option) RecordWide(&line, option);
  RecordResult(&line, (long long)error);
  RecordWrite(&line);
}

/* Waits until the service leaves the pending state it is in; gives the
 * last state, with the process id of the service's process. */
static DWORD WaitWhilePending(SC_HANDLE service, DWORD* processId) {
  SERVICE_STATUS_PROCESS state = {0};
  DWORD size = 0;
  for (DWORD waited = 0;; waited += 100) {
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, (BYTE*)&state, sizeof state, &size)) return 0;
    if (processId && state.dwProcessId) *processId = state.dwProcessId;
    if (state.dwCurrentState != SERVICE_START_PENDING && state.dwCurrentState != SERVICE_STOP_PENDING) break;
    if (waited >= STATE_WAIT_MS) break;
    Sleep(100);
  }
  return state.dwCurrentState;
}

static DWORD Install(void) {
  wchar_t path[MAX_PATH];
  wchar_t command[MAX_PATH + 16];
  GetModuleFileNameW(NULL, path, MAX_PATH);
  wsprintfW(command, L"\"%s\" --service", path);

  SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
  if (!manager) return GetLastError();
  DWORD error = ERROR_SUCCESS;
  SC_HANDLE service = CreateServiceW(manager, SERVICE_NAME, L"Corvo Service", SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command,
                                     NULL, NULL, NULL, NULL, NULL);
  if (!service && GetLastError() == ERROR_SERVICE_EXISTS) {
    /* Installed before, maybe from another folder: point it at this copy. */
    service = OpenServiceW(manager, SERVICE_NAME, SERVICE_ALL_ACCESS);
    if (service && !ChangeServiceConfigW(service, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                         command, NULL, NULL, NULL, NULL, NULL, NULL))
      error = GetLastError();
  }
  if (!service) {
    error = GetLastError();
  } else {
    if (!StartServiceW(service, 0, NULL) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) error = GetLastError();
    if (error == ERROR_SUCCESS && WaitWhilePending(service, NULL) != SERVICE_RUNNING) error = ERROR_SERVICE_REQUEST_TIMEOUT;
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return error;
}

static DWORD Remove(void) {
  SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT);
  if (!manager) return GetLastError();
  DWORD error = ERROR_SUCCESS;
  SC_HANDLE service = OpenServiceW(manager, SERVICE_NAME, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
  if (!service) {
    error = GetLastError();
  } else {
    SERVICE_STATUS ignored;
    DWORD processId = 0;
    WaitWhilePending(service, &processId);
    if (ControlService(service, SERVICE_CONTROL_STOP, &ignored) && WaitWhilePending(service, NULL) == SERVICE_STOPPED &&
        processId) {
      /* The files of the program are replaced next: wait until its process
       * no longer holds them. */
      HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
      if (process) {
        WaitForSingleObject(process, STATE_WAIT_MS);
        CloseHandle(process);
      }
    }
    if (!DeleteService(service)) error = GetLastError();
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return error;
}

static void Report(DWORD state) {
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  status.dwWin32ExitCode = NO_ERROR;
  status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 3000;
  SetServiceStatus(statusHandle, &status);
}

static DWORD WINAPI Control(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context) {
  RecordLine line;
  RecordBegin(&line, "CorvoSvr.exe", "control");
  RecordInt(&line, control);
  RecordWrite(&line);
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      Report(SERVICE_STOP_PENDING);
      SetEvent(stopEvent);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
  }
  return ERROR_CALL_NOT_IMPLEMENTED;
}

static void WINAPI ServiceMain(DWORD argc, LPWSTR* argv) {
  RecordLine line;
  RecordBegin(&line, "CorvoSvr.exe", "ServiceMain");
  for (DWORD i = 0; i < argc; ++i) RecordWide(&line, argv[i]);
  RecordWrite(&line);

  statusHandle = RegisterServiceCtrlHandlerExW(SERVICE_NAME, Control, NULL);
  if (!statusHandle) return;
  stopEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
  Report(SERVICE_START_PENDING);
  Report(SERVICE_RUNNING);
  WaitForSingleObject(stopEvent, INFINITE);

  RecordBegin(&line, "CorvoSvr.exe", "stopped");
  RecordWrite(&line);
  Report(SERVICE_STOPPED);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show) {
  RecordProgramStart();
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  const wchar_t* option = argv && count > 1 ? argv[1] : L"";
  DWORD error = ERROR_SUCCESS;
  if (lstrcmpW(option, L"-i") == 0) {
    error = Install();
    RecordOutcome("install", NULL, error);
  } else if (lstrcmpW(option, L"-u") == 0 || lstrcmpW(option, L"-uu") == 0) {
    error = Remove();
    RecordOutcome("remove", option, error);
  } else if (lstrcmpW(option, L"--service") == 0) {
    SERVICE_TABLE_ENTRYW table[] = {{(LPWSTR)SERVICE_NAME, ServiceMain}, {NULL, NULL}};
    if (!StartServiceCtrlDispatcherW(table)) error = GetLastError();
  }
  LocalFree(argv);
  return (int)error;
}
