#pragma once
// 32-bit x86 Linux: the process entry and the system call. Included only through
// system.hpp.

// The kernel enters at _start with the stack pointer on the argument count (see
// start.cpp). The frame pointer is cleared to mark the outermost frame; the stack is
// aligned so that it is at a 16-byte boundary at the call, as the calling convention
// wants (SSE2 code may keep doubles there), and the one argument is passed on it.
__asm__(".text\n"
        ".global _start\n"
        ".type _start, @function\n"
        "_start:\n"
        "  xor  %ebp, %ebp\n"
        "  mov  %esp, %eax\n"
        "  and  $-16, %esp\n"
        "  sub  $12, %esp\n"
        "  push %eax\n"
        "  call vintrel_start\n"
        "  ud2\n"
        ".size _start, . - _start\n");

namespace vintrel::linux_system {

inline constexpr long SYS_WRITEV = 146;
inline constexpr long SYS_RT_SIGACTION = 174;
inline constexpr long SYS_RT_SIGPROCMASK = 175;
inline constexpr long SYS_EXIT_GROUP = 252;
inline constexpr long SYS_PPOLL = 309;

// Through int $0x80, which every kernel offers (the faster vDSO entry would have to be
// looked up first): number in eax, arguments in ebx, ecx, edx, esi, edi; the result (or
// minus the error number) comes back in eax. The executable is not position-independent,
// so ebx is free.
inline long system_call(long number, long a, long b = 0, long c = 0, long d = 0, long e = 0) noexcept
{
  long result = number;
  __asm__ volatile("int $0x80" : "+a"(result) : "b"(a), "c"(b), "d"(c), "S"(d), "D"(e) : "memory");
  return result;
}

// The stack protector reads its reference value from a global (-mstack-protector-guard=global).
inline std::uintptr_t& stack_guard() noexcept { return __stack_chk_guard; }

}  // namespace vintrel::linux_system
