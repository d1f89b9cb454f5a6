#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "convert/parse_real.hpp"
#include "convert/powers_of_ten.hpp"
#include "convert/truncated_double.hpp"

// The range rules of the real-number reader, all in one place. On the magnitude of
// significand * 10^power:
//   - a zero significand gives 0, whatever the exponent;
//   - a written exponent above REAL_EXPONENT_LIMIT gives the largest finite double
//     (positive exponent) or 0 (negative exponent), whatever the digits;
//   - a value of 10^309 or more gives the largest finite double, one below 10^-324 gives 0;
//     these two screens also keep the power inside the table of the 128-bit product;
//   - from 2^1023 on the value is rounded toward zero, so it never becomes an infinity;
//   - a value below 2^-1074 gives 0;
//   - every other value is rounded to nearest, ties to even.
// The first two are settled from the written number (settled_by_written_form), the third
// from its decimal magnitude (settled_by_magnitude), the last three on the cut double that
// the conversion gives (value_of_cut).

namespace vintrel {

inline constexpr double LARGEST_DOUBLE = std::numeric_limits<double>::max();
inline constexpr double TOWARD_ZERO_FROM = 0x1p1023;

// Let D be the decimal magnitude: the value lies in [10^(D-1), 10^D).
// D > 309 means value >= 10^309, beyond the largest double.
// D < -323 means value < 10^-324, below the smallest subnormal.
// In between, a significand of 1 to 19 digits has a power of ten in [-342, 308].
inline constexpr long MAGNITUDE_ABOVE_RANGE = 309;
inline constexpr long MAGNITUDE_BELOW_RANGE = -323;
static_assert(MAGNITUDE_BELOW_RANGE - REAL_SIGNIFICANT_DIGITS == DECIMAL_POWER_MIN &&
              MAGNITUDE_ABOVE_RANGE - 1 == DECIMAL_POWER_MAX);

// Number of decimal digits of a non-zero m: the bit length times log10(2) (1233 / 4096)
// gives it or one less, and one comparison with a power of ten tells which.
// Example: 999 has 10 bits, 10 * 1233 / 4096 = 3 and 999 < 10^3, so 3 digits.
inline long decimal_digits(std::uint64_t m) noexcept
{
  constexpr int LOG10_2_SCALED = 1233;
  const int bits = 64 - std::countl_zero(m);
  const int estimate = (bits * LOG10_2_SCALED) >> 12;
  return estimate + (m >= POWERS_OF_TEN[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

// The rules that the written number alone settles: a zero significand, and a written
// exponent beyond the limit. Returns false, magnitude untouched, for every other number.
inline bool settled_by_written_form(std::uint64_t significand, long exponent, double& magnitude) noexcept
{
  if (significand == 0) {
    magnitude = 0.0;
    return true;
  }
  if (exponent > REAL_EXPONENT_LIMIT || exponent < -REAL_EXPONENT_LIMIT) {
    magnitude = exponent > 0 ? LARGEST_DOUBLE : 0.0;
    return true;
  }
  return false;
}

// The rule on values beyond the ends, for a non-zero significand * 10^power. Returns
// false, magnitude untouched, when the value needs converting; its power then lies in
// [DECIMAL_POWER_MIN, DECIMAL_POWER_MAX].
inline bool settled_by_magnitude(std::uint64_t significand, long power, double& magnitude) noexcept
{
  const long decimal_magnitude = power + decimal_digits(significand);
  if (decimal_magnitude > MAGNITUDE_ABOVE_RANGE || decimal_magnitude < MAGNITUDE_BELOW_RANGE) {
    magnitude = decimal_magnitude > 0 ? LARGEST_DOUBLE : 0.0;
    return true;
  }
  return false;
}

// The value of a cut double: 2^1023 and up round toward zero and stop at the largest
// finite double, values below 2^-1074 give 0, all others round to nearest, ties to even.
inline double value_of_cut(const TruncatedDouble& cut) noexcept
{
  if (cut.overflow) {
    return LARGEST_DOUBLE;
  }
  const double toward_zero = std::bit_cast<double>(cut.bits);
  if (toward_zero >= TOWARD_ZERO_FROM || cut.bits == 0) {
    return toward_zero;
  }
  const bool up = cut.midpoint == Midpoint::ABOVE || (cut.midpoint == Midpoint::AT && (cut.bits & 1) != 0);
  return std::bit_cast<double>(cut.bits + (up ? 1U : 0U));
}

}  // namespace vintrel
