/* The statistics library of the version folder. Each export records its
 * call and gives the result the installer relies on: stat_init TRUE and
 * stat_http_post 1, or their failures when CORVO_STANDIN_FAIL names them.
 * Nothing is sent. Texts arrive as the script's own bytes (UTF-8).
 * The exports are stdcall, the convention the installer's call bridge uses. */
#include <windows.h>

#include "Record.h"

#define EXPORT __declspec(dllexport)

static int Finish(RecordLine* line, int result) {
  RecordResult(line, result);
  RecordWrite(line);
  return result;
}

static int RecordInts(const char* function, int count, const int* values, int result) {
  RecordLine line;
  RecordBegin(&line, "substat.dll", function);
  for (int i = 0; i < count; ++i) RecordInt(&line, values[i]);
  return Finish(&line, result);
}

EXPORT int WINAPI stat_level(int level) { return RecordInts("stat_level", 1, &level, 0); }

EXPORT BOOL WINAPI stat_init(void) { return RecordInts("stat_init", 0, NULL, !RecordShouldFail("stat_init")); }

EXPORT int WINAPI stat_install_addr(const char* host, int port) {
  RecordLine line;
  RecordBegin(&line, "substat.dll", "stat_install_addr");
  RecordText(&line, host);
  RecordInt(&line, port);
  return Finish(&line, 0);
}

EXPORT int WINAPI stat_unionid(int unionId) { return RecordInts("stat_unionid", 1, &unionId, 0); }

EXPORT int WINAPI stat_appid(int appId) { return RecordInts("stat_appid", 1, &appId, 0); }

EXPORT int WINAPI stat_version_ex(int major, int minor, int build, int revision) {
  int parts[] = {major, minor, build, revision};
  return RecordInts("stat_version_ex", 4, parts, 0);
}

EXPORT int WINAPI stat_install(int kind) { return RecordInts("stat_install", 1, &kind, 0); }

EXPORT int WINAPI stat_http_post(const char* url, void* reserved, int flags, BOOL wait) {
  RecordLine line;
  RecordBegin(&line, "substat.dll", "stat_http_post");
  RecordText(&line, url);
  RecordPointer(&line, reserved);
  RecordInt(&line, flags);
  RecordInt(&line, wait);
  return Finish(&line, RecordShouldFail("stat_http_post") ? 0 : 1);
}

EXPORT int WINAPI stat_close(int timeout) { return RecordInts("stat_close", 1, &timeout, 0); }
