/* Call log of the stand-in payload. Every program and library of the payload
 * appends one UTF-8 line per call to a shared log, so that a test can assert
 * what the installer ran and passed:
 *
 *   <module> <function>(<argument>, ...)[ -> <result>][ <key>=<value> ...]
 *
 * Texts are quoted with C escapes (\\ \" \r \n \t, \xNN for other control
 * bytes and for bytes that are not UTF-8), other UTF-8 is kept as it is;
 * a null text or pointer is written null, a non-null pointer ptr.
 *
 * The log is the file named by CORVO_STANDIN_LOG, else
 * C:\ProgramData\CorvoStandIn\calls.log: a service does not inherit the
 * environment of whoever installed it. Several processes may append at
 * once; each line is written whole under a file lock. */
#ifndef CORVO_STANDIN_RECORD_H
#define CORVO_STANDIN_RECORD_H

#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RecordLine {
  char* text;
  size_t length;
  size_t capacity;
  int arguments;  /* written so far */
  int closed;     /* the argument list's ")" is written */
  int failed;     /* out of memory: the line is dropped */
} RecordLine;

void RecordBegin(RecordLine* line, const char* module, const char* function);
void RecordText(RecordLine* line, const char* utf8);
void RecordWide(RecordLine* line, const wchar_t* text);
void RecordInt(RecordLine* line, long long value);
void RecordPointer(RecordLine* line, const void* value);
void RecordResult(RecordLine* line, long long value);
void RecordField(RecordLine* line, const char* key, const wchar_t* text);
void RecordFieldInt(RecordLine* line, const char* key, long long value);
/* Appends the line to the log and frees it; nonzero when it was written. */
int RecordWrite(RecordLine* line);

/* The log's path: CORVO_STANDIN_LOG when set and not empty, else the
 * machine-wide default. */
void RecordLogPath(wchar_t* buffer, size_t capacity);

/* Nonzero when CORVO_STANDIN_FAIL (names separated by commas, semicolons
 * or blanks) names `function`: a test's way to make a stand-in report the
 * failure the installer must cope with. */
int RecordShouldFail(const char* function);

/* Records "<file name of this program> main(<arguments>) cwd=<folder>",
 * the arguments as the program's command line splits them. */
void RecordProgramStart(void);

#ifdef __cplusplus
}
#endif

#endif
