#pragma once
// riscv64 Linux: the process entry and the system call. Included only through system.hpp.

#include "app/linux/generic_numbers.hpp"

// The kernel enters at _start with the stack pointer, 16-byte aligned, on the argument
// count (see start.cpp). The global pointer is loaded first (without relaxation, which
// would make the load itself relative to the register it sets): the linker may turn
// accesses near it into gp-relative ones. The frame pointer and return address are
// cleared to mark the outermost frame.
__asm__(".text\n"
        ".global _start\n"
        ".type _start, @function\n"
        "_start:\n"
        ".option push\n"
        ".option norelax\n"
        "  lla  gp, __global_pointer$\n"
        ".option pop\n"
        "  li   s0, 0\n"
        "  li   ra, 0\n"
        "  mv   a0, sp\n"
        "  andi sp, sp, -16\n"
        "  call vintrel_start\n"
        "  unimp\n"
        ".size _start, . - _start\n");

namespace vintrel::linux_system {

// Number in a7, arguments in a0 to a4; the result (or minus the error number) comes back
// in a0.
inline long system_call(long number, long a, long b = 0, long c = 0, long d = 0, long e = 0) noexcept
{
  register long a7 __asm__("a7") = number;
  register long a0 __asm__("a0") = a;
  register long a1 __asm__("a1") = b;
  register long a2 __asm__("a2") = c;
  register long a3 __asm__("a3") = d;
  register long a4 __asm__("a4") = e;
  __asm__ volatile("ecall" : "+r"(a0) : "r"(a7), "r"(a1), "r"(a2), "r"(a3), "r"(a4) : "memory");
  return a0;
}

// The stack protector reads its reference value from a global (the default here).
inline std::uintptr_t& stack_guard() noexcept { return __stack_chk_guard; }

}  // namespace vintrel::linux_system
