/* Runs the bridge's i686 call step (NativeCallI386.h) as a 32-bit Linux
   program: the shipped installer is 32-bit, and this machine runs 32-bit
   code only under qemu-i386, not under Wine. stdcall and cdecl work the same
   way on both systems, so the results carry over. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "NativeCallI386.h"

#define STDCALL __attribute__((stdcall))
#define CDECL __attribute__((cdecl))

static STDCALL int32_t Std0(void) { return 42; }
static STDCALL int32_t Std1(int32_t a) { return a + 1; }
static STDCALL int32_t Std3(int32_t a, int32_t b, int32_t c) { return a * 100 + b * 10 + c; }
static CDECL int32_t Cdecl3(int32_t a, int32_t b, int32_t c) { return a * 100 + b * 10 + c; }
static STDCALL int32_t Std8(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                            int32_t h) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}
static CDECL int32_t CdeclWords(const char* text, int32_t n) { return (int32_t)strlen(text) * 1000 + n; }
/* Where the first argument sits: 0 when it is 16-byte aligned. */
static STDCALL uint32_t FirstWordAlignment(int32_t a) { return (uint32_t)(uintptr_t)&a % 16; }

struct Case {
  const char* name;
  void* fn;
  size_t count;
  uint32_t expected;
};

int main(void) {
  static const char text[] = "abc";
  const uintptr_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uintptr_t textWords[2] = {(uintptr_t)text, 7};
  const struct Case cases[] = {
      {"stdcall without words", (void*)Std0, 0, 42},
      {"stdcall, three words", (void*)Std3, 3, 123},
      {"cdecl, three words", (void*)Cdecl3, 3, 123},
      {"stdcall given more words than it takes", (void*)Std1, 3, 2},
      {"stdcall, eight words in order", (void*)Std8, 8, 1 + 4 + 9 + 16 + 25 + 36 + 49 + 64},
      {"first of 1 word 16-byte aligned", (void*)FirstWordAlignment, 1, 0},
      {"first of 2 words 16-byte aligned", (void*)FirstWordAlignment, 2, 0},
      {"first of 3 words 16-byte aligned", (void*)FirstWordAlignment, 3, 0},
  };
  int passed = 0, failed = 0;
  volatile uint32_t canary = 0x5a5a5a5a;  /* a local of this frame must survive every call */
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int ok = 1;
    /* Repeated, so a stack that drifts by a few bytes per call shows. */
    for (int round = 0; round < 10000 && ok; ++round) {
      ok = klp_call_words(cases[i].fn, words, cases[i].count) == cases[i].expected;
    }
    printf("%s: %s\n", ok ? "PASS" : "FAIL", cases[i].name);
    ok ? ++passed : ++failed;
  }
  const int textOk = klp_call_words((void*)CdeclWords, textWords, 2) == 3007 && canary == 0x5a5a5a5a;
  printf("%s: address and number words, frame intact\n", textOk ? "PASS" : "FAIL");
  textOk ? ++passed : ++failed;
  printf("%d passed, %d failed\n", passed, failed);
  return failed != 0;
}
