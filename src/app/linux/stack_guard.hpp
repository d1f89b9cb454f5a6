#pragma once
// Seeding the stack protector's reference value at the process entry, before anything
// protected runs. Used by the entry without the C library and by the benchmarks' least
// correct program, which must seed it the same way.
//
// The stack as the kernel leaves it at the entry:
//
//   stack -> argc
//            argv[0] ... argv[argc - 1]   the arguments
//            NULL
//            envp[0] ... envp[n - 1]      the environment (not read)
//            NULL
//            auxv: type, value pairs      ending with type 0 (AT_NULL)

#include <cstdint>
#include <cstring>

#include "app/linux/guard_value.hpp"
#include "app/linux/system.hpp"

namespace vintrel::linux_system {

// The auxiliary vector: past the arguments and the environment, each ended by NULL.
__attribute__((no_stack_protector)) inline const unsigned long* auxiliary_vector(long* stack) noexcept
{
  char** pointer = reinterpret_cast<char**>(stack + 1) + stack[0] + 1;
  while (*pointer != nullptr) {
    ++pointer;
  }
  return reinterpret_cast<const unsigned long*>(pointer + 1);
}

// Sets the stack protector's reference value from the 16 random bytes that the kernel
// hands every process (AT_RANDOM, there since Linux 2.6.29). The byte that comes first in
// memory is cleared (guard_value.hpp), so that a string overrun that copies up to a zero
// byte cannot reproduce it. Should the kernel or an emulator not give them, the value is
// taken from the address of the stack, which the kernel places at random: weaker, but
// never a constant known in advance. Not protected itself: the guard changes under it.
__attribute__((no_stack_protector)) inline void seed_stack_guard(const unsigned long* auxiliary) noexcept
{
  // An odd constant (2^64 over the golden ratio): the product spreads the address's
  // random middle bits over the whole word, the cleared byte's included.
  constexpr auto SPREAD = static_cast<std::uintptr_t>(0x9E3779B97F4A7C15U);
  std::uintptr_t random = reinterpret_cast<std::uintptr_t>(auxiliary) * SPREAD;
  for (; auxiliary[0] != AUX_END; auxiliary += 2) {
    if (auxiliary[0] == AUX_RANDOM) {
      std::memcpy(&random, reinterpret_cast<const void*>(auxiliary[1]), sizeof random);
      break;
    }
  }
  stack_guard() = guard_from_random(random);
}

}  // namespace vintrel::linux_system
