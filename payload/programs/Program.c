/* A payload program that only says that it ran: the launcher, the proxy,
 * the updater, the shell-extension tool and the version
 * folder's tool. The log line carries its own file name, so one source
 * serves them all. */
#include <windows.h>

#include "Record.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show) {
  RecordProgramStart();
  return 0;
}
