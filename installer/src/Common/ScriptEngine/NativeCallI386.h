/* The i686 step of the native call bridge. Plain C so that a host test can
   run the very same code on Linux (qemu-i386): the conventions involved,
   cdecl and stdcall, are the same on both systems. */
#pragma once

#if defined(__i386__)

#include <stddef.h>
#include <stdint.h>

/* Pushes words[count-1] .. words[0], calls fn, then resets ESP from the frame
   pointer: a stdcall export has popped its words, a cdecl one has not, and an
   export that took a different number of words than the script passed leaves
   ESP anywhere; the reset makes all of these return here intact. ESP is
   aligned so that the first word sits on a 16-byte boundary, which suits
   callees built to assume GCC's stack alignment and costs the others nothing.
   Being a real (naked) function, it is an ordinary cdecl call to the
   compiler, which saves every caller-saved register (EAX, ECX, EDX, x87, SSE)
   around it. Returns EAX. */
__attribute__((naked, noinline, cdecl)) static uint32_t klp_call_words(void* fn, const uintptr_t* words,
                                                                        size_t count) {
  __asm__(
      "pushl %ebp\n\t"
      "movl %esp, %ebp\n\t"
      "pushl %esi\n\t"
      "movl 12(%ebp), %esi\n\t" /* words */
      "movl 16(%ebp), %ecx\n\t" /* count */
      "leal 0(,%ecx,4), %edx\n\t"
      "subl %edx, %esp\n\t"
      "andl $-16, %esp\n\t"
      "addl %edx, %esp\n\t"
      "testl %ecx, %ecx\n\t"
      "jz 2f\n"
      "1:\n\t"
      "pushl -4(%esi,%ecx,4)\n\t"
      "decl %ecx\n\t"
      "jnz 1b\n"
      "2:\n\t"
      "call *8(%ebp)\n\t" /* fn; EBP and ESI survive the call in both conventions */
      "leal -4(%ebp), %esp\n\t"
      "popl %esi\n\t"
      "popl %ebp\n\t"
      "ret\n\t");
}

#endif
