#pragma once
// The caller's floating-point state on aarch64: FPCR holds the controls (rounding mode,
// flush-to-zero, default NaN, trap enables), FPSR the cumulative exception flags.
#include <cstdint>

namespace vintrel::library {

// Round to nearest, no flushing, no default-NaN mode, no traps.
inline constexpr std::uint64_t KNOWN_FPCR = 0;

struct SavedFloatingPoint {
  std::uint64_t fpcr;
  std::uint64_t fpsr;
};

inline std::uint64_t read_fpcr() noexcept
{
  std::uint64_t value = 0;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
  return value;
}

inline std::uint64_t read_fpsr() noexcept
{
  std::uint64_t value = 0;
  __asm__ __volatile__("mrs %0, fpsr" : "=r"(value));
  return value;
}

inline void write_fpcr(std::uint64_t value) noexcept { __asm__ __volatile__("msr fpcr, %0" : : "r"(value) : "memory"); }

inline void write_fpsr(std::uint64_t value) noexcept { __asm__ __volatile__("msr fpsr, %0" : : "r"(value) : "memory"); }

// A write to FPCR may hold the pipeline, so it is written only when the caller's differs.
inline SavedFloatingPoint enter_known_floating_point() noexcept
{
  const SavedFloatingPoint saved{read_fpcr(), read_fpsr()};
  if (saved.fpcr != KNOWN_FPCR) {
    write_fpcr(KNOWN_FPCR);
  }
  return saved;
}

inline void restore_floating_point(const SavedFloatingPoint& saved) noexcept
{
  if (read_fpsr() != saved.fpsr) {
    write_fpsr(saved.fpsr);
  }
  if (saved.fpcr != KNOWN_FPCR) {
    write_fpcr(saved.fpcr);
  }
}

}  // namespace vintrel::library
