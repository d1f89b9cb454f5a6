#pragma once
// The caller's floating-point state on 32-bit x86. Doubles are computed with SSE2 (MXCSR),
// but the x87 unit still carries them: the calling convention returns a double in an x87
// register, and 64-bit integer conversions go through it. A load or store there can raise
// x87 flags (a subnormal operand, an underflow) and trap when the caller unmasked them, and
// a 64-bit integer converted to double is rounded by the x87 rounding mode. So both units
// are set to the known state and both are put back.
#include <cstdint>
#include <xmmintrin.h>

namespace vintrel::library {

// SSE: all six exceptions masked, round to nearest, no flushing, no flags.
inline constexpr unsigned KNOWN_MXCSR = 0x1F80U;
inline constexpr unsigned MXCSR_FLAGS = 0x3FU;
// x87: all six exceptions masked, 64-bit precision, round to nearest (the Linux default).
// The infinity bit (12) and the reserved ones are ignored by the unit.
inline constexpr std::uint16_t KNOWN_X87_CONTROL = 0x037FU;
inline constexpr std::uint16_t X87_CONTROL_BITS = 0x0F3FU;
// x87 status: the six exception flags, the stack fault and the summary bit.
inline constexpr std::uint16_t X87_FLAGS = 0x00FFU;

struct SavedFloatingPoint {
  unsigned mxcsr;
  std::uint16_t x87_control;
  std::uint16_t x87_status;
};

// The x87 environment as FNSTENV stores it in 32-bit protected mode: seven 32-bit words,
// the control word first, the status word second.
struct X87Environment {
  std::uint32_t words[7];
};

inline SavedFloatingPoint enter_known_floating_point() noexcept
{
  SavedFloatingPoint saved{_mm_getcsr(), 0, 0};
  __asm__ __volatile__("fnstcw %0" : "=m"(saved.x87_control));
  __asm__ __volatile__("fnstsw %0" : "=m"(saved.x87_status));
  if ((saved.mxcsr & ~MXCSR_FLAGS) != KNOWN_MXCSR) {
    _mm_setcsr(KNOWN_MXCSR);
  }
  if ((saved.x87_control & X87_CONTROL_BITS) != (KNOWN_X87_CONTROL & X87_CONTROL_BITS)) {
    const std::uint16_t known = KNOWN_X87_CONTROL;
    __asm__ __volatile__("fldcw %0" : : "m"(known));
  }
  return saved;
}

inline void restore_floating_point(const SavedFloatingPoint& saved) noexcept
{
  if (_mm_getcsr() != saved.mxcsr) {
    _mm_setcsr(saved.mxcsr);
  }
  std::uint16_t status = 0;
  __asm__ __volatile__("fnstsw %0" : "=m"(status));
  if (((status ^ saved.x87_status) & X87_FLAGS) != 0) {
    // The x87 flags can only be written through the whole environment. FNSTENV masks
    // every exception as it stores, so nothing traps before FLDENV loads the word back.
    X87Environment environment{};
    __asm__ __volatile__("fnstenv %0" : "=m"(environment));
    environment.words[1] = (environment.words[1] & ~std::uint32_t{X87_FLAGS}) | (saved.x87_status & X87_FLAGS);
    __asm__ __volatile__("fldenv %0" : : "m"(environment));
  }
  std::uint16_t control = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(control));
  if (control != saved.x87_control) {
    __asm__ __volatile__("fldcw %0" : : "m"(saved.x87_control));
  }
}

}  // namespace vintrel::library
