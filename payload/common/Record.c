/*
 * Builds one log line in a growing heap buffer and appends it to a shared file. RecordBegin comes
 * first, because it zeroes the structure; arguments follow, then the result and fields, which
 * close the argument list. RecordWrite ends the line, frees the buffer and clears the structure. A
 * failed allocation just sets a flag, so callers can keep adding parts without checks and learn of
 * the loss from RecordWrite's zero.
 */
#include "Record.h"

#include <windows.h>
#include <shellapi.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define DEFAULT_LOG L"C:\\ProgramData\\CorvoStandIn\\calls.log"

/* Capacity starts at 256 and doubles until the bytes and two spare ones fit: 300 bytes in an empty
   line need 302, so 512 are allocated. The buffer has no terminating zero; length alone marks its
   end. */
static void Append(RecordLine* line, const char* bytes, size_t count) {
  if (line->failed) return;
  if (line->length + count + 2 > line->capacity) {
    size_t capacity = line->capacity ? line->capacity : 256;
    while (line->length + count + 2 > capacity) capacity *= 2;
    /* Kept apart from line->text, since a failed realloc leaves the old block allocated and
       RecordWrite still has to free it. */
    char* text = (char*)realloc(line->text, capacity);
    if (!text) {
      line->failed = 1;
      return;
    }
    line->text = text;
    line->capacity = capacity;
  }
  memcpy(line->text + line->length, bytes, count);
  line->length += count;
}

static void AppendString(RecordLine* line, const char* text) { Append(line, text, strlen(text)); }

/* Length of the well-formed UTF-8 sequence at `p` (at most `left` bytes),
 * 0 when there is none: overlong forms, surrogates and values above
 * U+10FFFF are not UTF-8. */
static size_t Utf8Sequence(const unsigned char* p, size_t left) {
  size_t length;
  /* Range of the second byte, narrowed below for four lead bytes. E0 80 80 is refused as overlong
     because E0 needs at least A0, and ED A0 80 as a surrogate because ED allows at most 9F. */
  unsigned char low = 0x80, high = 0xBF;
  if (p[0] >= 0xC2 && p[0] <= 0xDF) {
    length = 2;
  } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
    length = 3;
    if (p[0] == 0xE0) low = 0xA0;
    if (p[0] == 0xED) high = 0x9F;
  } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
    length = 4;
    if (p[0] == 0xF0) low = 0x90;
    if (p[0] == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  /* The length test comes first, so a sequence cut off at the end of the text is refused without
     reading past it. */
  if (left < length || p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return length;
}

static void AppendQuoted(RecordLine* line, const char* text, size_t count) {
  const unsigned char* p = (const unsigned char*)text;
  char escape[8];
  Append(line, "\"", 1);
  for (size_t i = 0; i < count;) {
    unsigned char c = p[i];
    size_t sequence;
    if (c == '"' || c == '\\') {
      escape[0] = '\\';
      escape[1] = (char)c;
      Append(line, escape, 2);
    } else if (c == '\r') {
      Append(line, "\\r", 2);
    } else if (c == '\n') {
      Append(line, "\\n", 2);
    } else if (c == '\t') {
      Append(line, "\\t", 2);
    } else if (c >= 0x20 && c < 0x7F) {
      Append(line, (const char*)&p[i], 1);
    } else if (c >= 0x80 && (sequence = Utf8Sequence(p + i, count - i)) != 0) {
      Append(line, (const char*)&p[i], sequence);
      i += sequence;
      continue;
    } else {
      /* Escapes a single byte and resumes at the next one: E4 followed by "A" becomes \xe4 and
         then a plain A. The four characters and their zero fit the array of 8. */
      snprintf(escape, sizeof escape, "\\x%02x", c);
      Append(line, escape, 4);
    }
    ++i;
  }
  Append(line, "\"", 1);
}

static void AppendQuotedWide(RecordLine* line, const wchar_t* text) {
  /* The -1 makes the count include the terminating zero, hence count - 1 when the text is quoted. */
  int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
  char* utf8 = count > 0 ? (char*)malloc((size_t)count) : NULL;
  if (!utf8) {
    line->failed = 1;
    return;
  }
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, count, NULL, NULL);
  AppendQuoted(line, utf8, (size_t)count - 1);
  free(utf8);
}

static void NextArgument(RecordLine* line) {
  if (line->arguments++) Append(line, ", ", 2);
}

/* Repeated calls add one ")" at most. RecordWrite calls it too, so a line with neither result nor
   fields is still closed. */
static void Close(RecordLine* line) {
  if (line->closed) return;
  line->closed = 1;
  Append(line, ")", 1);
}

void RecordBegin(RecordLine* line, const char* module, const char* function) {
  memset(line, 0, sizeof *line);
  AppendString(line, module);
  Append(line, " ", 1);
  AppendString(line, function);
  Append(line, "(", 1);
}

void RecordText(RecordLine* line, const char* utf8) {
  NextArgument(line);
  if (utf8)
    AppendQuoted(line, utf8, strlen(utf8));
  else
    AppendString(line, "null");
}

void RecordWide(RecordLine* line, const wchar_t* text) {
  NextArgument(line);
  if (text)
    AppendQuotedWide(line, text);
  else
    AppendString(line, "null");
}

void RecordInt(RecordLine* line, long long value) {
  char number[32];
  NextArgument(line);
  snprintf(number, sizeof number, "%lld", value);
  AppendString(line, number);
}

void RecordPointer(RecordLine* line, const void* value) {
  NextArgument(line);
  AppendString(line, value ? "ptr" : "null");
}

void RecordResult(RecordLine* line, long long value) {
  char number[40];
  Close(line);
  snprintf(number, sizeof number, " -> %lld", value);
  AppendString(line, number);
}

void RecordField(RecordLine* line, const char* key, const wchar_t* text) {
  Close(line);
  Append(line, " ", 1);
  AppendString(line, key);
  Append(line, "=", 1);
  if (text)
    AppendQuotedWide(line, text);
  else
    AppendString(line, "null");
}

void RecordFieldInt(RecordLine* line, const char* key, long long value) {
  char number[32];
  Close(line);
  Append(line, " ", 1);
  AppendString(line, key);
  snprintf(number, sizeof number, "=%lld", value);
  AppendString(line, number);
}

void RecordLogPath(wchar_t* buffer, size_t capacity) {
  DWORD length = GetEnvironmentVariableW(L"CORVO_STANDIN_LOG", buffer, (DWORD)capacity);
  /* Zero covers an unset and an empty variable. When the buffer is too small the call returns the
     size it needs, so a length at or above the capacity also selects the default. */
  if (length == 0 || length >= capacity) lstrcpynW(buffer, DEFAULT_LOG, (int)capacity);
}

/* Creates the folders above `file` one level at a time; the log's folder
 * does not exist before the first line of a fresh machine. */
static void CreateParentFolders(const wchar_t* file) {
  wchar_t path[MAX_PATH];
  lstrcpynW(path, file, MAX_PATH);
  /* Starts behind a drive prefix such as "C:\". For C:\a\b\x.log the loop creates C:\a, then
     C:\a\b, cutting the path at each separator and restoring it. Failures are ignored, as a folder
     that exists already is one of them. */
  for (wchar_t* p = path + 3; *p; ++p) {
    if (*p != L'\\' && *p != L'/') continue;
    wchar_t separator = *p;
    *p = 0;
    CreateDirectoryW(path, NULL);
    *p = separator;
  }
}

static HANDLE OpenLog(void) {
  wchar_t path[MAX_PATH];
  RecordLogPath(path, MAX_PATH);
  for (int attempt = 0; attempt < 2; ++attempt) {
    /* Append-only access: every write goes to the end of the file. Read
     * access only because LockFileEx wants read or write data access. */
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    /* Only a missing folder earns the second attempt; other errors are returned at once. */
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PATH_NOT_FOUND) return file;
    CreateParentFolders(path);
  }
  return INVALID_HANDLE_VALUE;
}

int RecordWrite(RecordLine* line) {
  int written = 0;
  Close(line);
  Append(line, "\n", 1);
  if (!line->failed) {
    HANDLE file = OpenLog();
    if (file != INVALID_HANDLE_VALUE) {
      /* All writers lock the same byte, far beyond any real end of file,
       * and write at the end under that lock: a line stays whole even where
       * append-only access alone does not guarantee it (network shares,
       * emulated file systems). */
      OVERLAPPED region;
      memset(&region, 0, sizeof region);
      region.Offset = 0xFFFFFFFE;
      region.OffsetHigh = 0x7FFFFFFF;
      /* Waits until other writers release the byte. If locking fails the line is still written,
         and the unlock is skipped. */
      BOOL locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &region);
      LARGE_INTEGER end = {{0, 0}};
      DWORD count = 0;
      SetFilePointerEx(file, end, NULL, FILE_END);
      /* A short write counts as a failure. */
      written = WriteFile(file, line->text, (DWORD)line->length, &count, NULL) && count == line->length;
      if (locked) UnlockFileEx(file, 0, 1, 0, &region);
      CloseHandle(file);
    }
  }
  /* Reached on every path, including a dropped line or a log that would not open, so the caller
     has nothing to release. */
  free(line->text);
  memset(line, 0, sizeof *line);
  return written;
}

int RecordShouldFail(const char* function) {
  char names[1024];
  DWORD length = GetEnvironmentVariableA("CORVO_STANDIN_FAIL", names, sizeof names);
  /* A list that does not fit the buffer is treated like an unset one: no function is made to fail. */
  if (length == 0 || length >= sizeof names) return 0;
  size_t wanted = strlen(function);
  for (const char* name = names; *name;) {
    size_t size = strcspn(name, ",; \t");
    /* Comparing sizes first makes this a whole-name match: "DllRegister" in the list does not
       match DllRegisterServer. */
    if (size == wanted && strncmp(name, function, size) == 0) return 1;
    name += size;
    name += strspn(name, ",; \t");
  }
  return 0;
}

void RecordProgramStart(void) {
  wchar_t path[MAX_PATH] = L"";
  wchar_t folder[MAX_PATH] = L"";
  /* One UTF-16 unit takes at most three bytes in UTF-8, so a name cut from path fits. */
  char module[MAX_PATH * 3] = "";
  int count = 0;
  GetModuleFileNameW(NULL, path, MAX_PATH);
  const wchar_t* name = wcsrchr(path, L'\\');
  WideCharToMultiByte(CP_UTF8, 0, name ? name + 1 : path, -1, module, sizeof module, NULL, NULL);

  RecordLine line;
  RecordBegin(&line, module, "main");
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  /* Starts at 1 to leave out the program's own name. If the split fails, argv is null and the line
     is written without arguments. */
  for (int i = 1; argv && i < count; ++i) RecordWide(&line, argv[i]);
  LocalFree(argv);
  GetCurrentDirectoryW(MAX_PATH, folder);
  RecordField(&line, "cwd", folder);
  RecordWrite(&line);
}
