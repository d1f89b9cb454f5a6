#pragma once
// x86-64 Linux: the process entry and the system call. Included only through system.hpp.

// The kernel enters at _start with the stack pointer on the argument count (see
// start.cpp). The frame pointer is cleared to mark the outermost frame, and the stack is
// aligned to 16 bytes before the call, as the calling convention wants.
__asm__(".text\n"
        ".global _start\n"
        ".type _start, @function\n"
        "_start:\n"
        "  xor  %ebp, %ebp\n"
        "  mov  %rsp, %rdi\n"
        "  and  $-16, %rsp\n"
        "  call vintrel_start\n"
        "  ud2\n"
        ".size _start, . - _start\n");

namespace vintrel::linux_system {

inline constexpr long SYS_RT_SIGACTION = 13;
inline constexpr long SYS_RT_SIGPROCMASK = 14;
inline constexpr long SYS_WRITEV = 20;
inline constexpr long SYS_EXIT_GROUP = 231;
inline constexpr long SYS_PPOLL = 271;

// Number in rax, arguments in rdi, rsi, rdx, r10, r8; the result (or minus the error
// number) comes back in rax, and the kernel overwrites rcx and r11.
inline long system_call(long number, long a, long b = 0, long c = 0, long d = 0, long e = 0) noexcept
{
  register long r10 __asm__("r10") = d;
  register long r8 __asm__("r8") = e;
  long result = 0;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                   : "rcx", "r11", "memory");
  return result;
}

// The stack protector reads its reference value from a global (-mstack-protector-guard=global).
inline std::uintptr_t& stack_guard() noexcept { return __stack_chk_guard; }

}  // namespace vintrel::linux_system
