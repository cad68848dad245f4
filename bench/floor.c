/* The floor of the benchmark: the least any process can do to write the
 * document. It has no C library at all: its entry point takes the output
 * path from the stack and opens, writes, closes and exits with raw system
 * calls, with no checks and no messages. x86-64 Linux only. */
#include <fcntl.h>

#include "placeholder_bytes.h"

enum { kWrite = 1, kOpen = 2, kClose = 3, kExit = 60 };

static long sys3(long number, long a, long b, long c) {
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c)
                     : "rcx", "r11", "memory");
    return result;
}

/* The kernel starts the process with argc at the stack pointer and argv
 * after it; the stack is realigned before the call, as the ABI requires. */
__asm__(
    ".globl _start\n"
    "_start:\n"
    "    mov %rsp, %rdi\n"
    "    and $-16, %rsp\n"
    "    call floor_main\n");

__attribute__((noreturn, used)) void floor_main(long* stack) {
    char** argv = (char**)(stack + 1);
    long fd = sys3(kOpen, (long)argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    sys3(kWrite, fd, (long)kDocument, sizeof kDocument);
    sys3(kClose, fd, 0, 0);
    for (;;) sys3(kExit, 0, 0, 0);
}
