#pragma once
// The caller's floating-point state on RISC-V: fcsr holds the dynamic rounding mode (frm,
// bits 5 to 7) and the accrued exception flags (fflags, bits 0 to 4). RISC-V has neither
// traps nor flushing, so the rounding mode is the only control.
#include <cstdint>

namespace vintrel::library {

// Round to nearest, ties to even; no flags.
inline constexpr std::uint32_t KNOWN_FCSR = 0;
inline constexpr std::uint32_t FCSR_FLAGS = 0x1FU;

struct SavedFloatingPoint {
  std::uint32_t fcsr;
};

inline std::uint32_t read_fcsr() noexcept
{
  std::uint32_t value = 0;
  __asm__ __volatile__("frcsr %0" : "=r"(value));
  return value;
}

inline void write_fcsr(std::uint32_t value) noexcept { __asm__ __volatile__("fscsr %0" : : "r"(value) : "memory"); }

inline SavedFloatingPoint enter_known_floating_point() noexcept
{
  const SavedFloatingPoint saved{read_fcsr()};
  if ((saved.fcsr & ~FCSR_FLAGS) != KNOWN_FCSR) {
    write_fcsr(KNOWN_FCSR);
  }
  return saved;
}

inline void restore_floating_point(const SavedFloatingPoint& saved) noexcept
{
  if (read_fcsr() != saved.fcsr) {
    write_fcsr(saved.fcsr);
  }
}

}  // namespace vintrel::library
