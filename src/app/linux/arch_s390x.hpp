#pragma once
// s390x Linux: the process entry and the system call. Included only through system.hpp.

#include <cstdint>

// The stack protector on s390x reads its reference value at byte 40 of the thread block,
// whose address the access registers a0 (high half) and a1 (low half) hold; without the
// C library nothing sets them, so _start points them at this block, which is private to
// the process and holds nothing else.
extern "C" {
alignas(8) __attribute__((used)) inline std::uintptr_t vintrel_thread_block[6] = {};
}

// The kernel enters at _start with r15, the stack pointer, on the argument count (see
// start.cpp). The call needs the 160-byte register save area below the caller's frame,
// with a zero back chain to mark the outermost frame.
__asm__(".text\n"
        ".global _start\n"
        ".type _start, @function\n"
        "_start:\n"
        "  larl  %r1, vintrel_thread_block\n"
        "  sar   %a1, %r1\n"
        "  srlg  %r1, %r1, 32\n"
        "  sar   %a0, %r1\n"
        "  lgr   %r2, %r15\n"
        "  aghi  %r15, -160\n"
        "  xc    0(8,%r15), 0(%r15)\n"
        "  brasl %r14, vintrel_start\n"
        "  .long 0\n"
        ".size _start, . - _start\n");

namespace vintrel::linux_system {

inline constexpr long SYS_WRITEV = 146;
inline constexpr long SYS_RT_SIGACTION = 174;
inline constexpr long SYS_RT_SIGPROCMASK = 175;
inline constexpr long SYS_EXIT_GROUP = 248;
inline constexpr long SYS_PPOLL = 302;

// svc 0 with the number in r1, arguments in r2 to r6; the result (or minus the error
// number) comes back in r2.
inline long system_call(long number, long a, long b = 0, long c = 0, long d = 0, long e = 0) noexcept
{
  register long r1 __asm__("r1") = number;
  register long r2 __asm__("r2") = a;
  register long r3 __asm__("r3") = b;
  register long r4 __asm__("r4") = c;
  register long r5 __asm__("r5") = d;
  register long r6 __asm__("r6") = e;
  __asm__ volatile("svc 0" : "+r"(r2) : "r"(r1), "r"(r3), "r"(r4), "r"(r5), "r"(r6) : "memory");
  return r2;
}

// Where the stack protector reads its reference value: the thread block's slot.
inline constexpr int THREAD_BLOCK_GUARD_SLOT = 40 / sizeof(std::uintptr_t);
inline std::uintptr_t& stack_guard() noexcept { return vintrel_thread_block[THREAD_BLOCK_GUARD_SLOT]; }

}  // namespace vintrel::linux_system
