#pragma once
// The caller's floating-point state on s390x: the floating-point control register (FPC)
// holds the exception masks (byte 0), the flags (byte 1), the data-exception code (byte 2)
// and the binary and decimal rounding modes (byte 3).
#include <cstdint>

namespace vintrel::library {

// No exception enabled, round to nearest (binary and decimal), no flags.
inline constexpr std::uint32_t KNOWN_FPC = 0;
// The flags and the data-exception code: what an evaluation may change and what does not
// decide its results.
inline constexpr std::uint32_t FPC_FLAGS = 0x00FFFF00U;

struct SavedFloatingPoint {
  std::uint32_t fpc;
};

inline std::uint32_t read_fpc() noexcept
{
  std::uint32_t value = 0;
  __asm__ __volatile__("efpc %0" : "=d"(value));
  return value;
}

inline void write_fpc(std::uint32_t value) noexcept { __asm__ __volatile__("sfpc %0" : : "d"(value) : "memory"); }

inline SavedFloatingPoint enter_known_floating_point() noexcept
{
  const SavedFloatingPoint saved{read_fpc()};
  if ((saved.fpc & ~FPC_FLAGS) != KNOWN_FPC) {
    write_fpc(KNOWN_FPC);
  }
  return saved;
}

inline void restore_floating_point(const SavedFloatingPoint& saved) noexcept
{
  if (read_fpc() != saved.fpc) {
    write_fpc(saved.fpc);
  }
}

}  // namespace vintrel::library
