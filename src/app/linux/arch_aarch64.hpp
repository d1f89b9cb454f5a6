#pragma once
// aarch64 Linux: the process entry and the system call. Included only through system.hpp.

#include "app/linux/generic_numbers.hpp"

// The kernel enters at _start with the stack pointer, already 16-byte aligned, on the
// argument count (see start.cpp). The frame and link registers are cleared to mark the
// outermost frame.
__asm__(".text\n"
        ".global _start\n"
        ".type _start, %function\n"
        "_start:\n"
        "  mov x29, #0\n"
        "  mov x30, #0\n"
        "  mov x0, sp\n"
        "  bl  vintrel_start\n"
        "  brk #0\n"
        ".size _start, . - _start\n");

namespace vintrel::linux_system {

// Number in x8, arguments in x0 to x4; the result (or minus the error number) comes back
// in x0.
inline long system_call(long number, long a, long b = 0, long c = 0, long d = 0, long e = 0) noexcept
{
  register long x8 __asm__("x8") = number;
  register long x0 __asm__("x0") = a;
  register long x1 __asm__("x1") = b;
  register long x2 __asm__("x2") = c;
  register long x3 __asm__("x3") = d;
  register long x4 __asm__("x4") = e;
  __asm__ volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
  return x0;
}

// The stack protector reads its reference value from a global (-mstack-protector-guard=global).
inline std::uintptr_t& stack_guard() noexcept { return __stack_chk_guard; }

}  // namespace vintrel::linux_system
