#pragma once
// The caller's floating-point state on x86-64 (Linux, Windows): doubles are computed with
// SSE2 alone, so MXCSR is the whole state. Its control bits (exception masks, rounding,
// flush-to-zero, denormals-are-zero) decide results and traps; its six flag bits are what
// the caller may read afterwards.
#include <xmmintrin.h>

namespace vintrel::library {

// All six exceptions masked, round to nearest, no flushing, no flags.
inline constexpr unsigned KNOWN_MXCSR = 0x1F80U;
inline constexpr unsigned MXCSR_FLAGS = 0x3FU;

struct SavedFloatingPoint {
  unsigned mxcsr;
};

// Saves the caller's state and sets the known one. Writing MXCSR costs more than reading
// it, so it is written only when the caller's control bits differ from the known ones;
// flags that are already raised do not matter while the evaluation runs.
inline SavedFloatingPoint enter_known_floating_point() noexcept
{
  const SavedFloatingPoint saved{_mm_getcsr()};
  if ((saved.mxcsr & ~MXCSR_FLAGS) != KNOWN_MXCSR) {
    _mm_setcsr(KNOWN_MXCSR);
  }
  return saved;
}

// Puts back the caller's register bit for bit: control bits and flags alike, so that the
// flags raised by the evaluation vanish and the caller's own stay.
inline void restore_floating_point(const SavedFloatingPoint& saved) noexcept
{
  if (_mm_getcsr() != saved.mxcsr) {
    _mm_setcsr(saved.mxcsr);
  }
}

}  // namespace vintrel::library
