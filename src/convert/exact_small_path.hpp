#pragma once

#include <cstdint>

// The first rung of the real-number reader's ladder: Clinger's exact small-number path.

namespace vintrel {

// Powers of ten that a double holds exactly (5^22 < 2^53).
inline constexpr int EXACT_POWER_LIMIT = 22;
inline constexpr double EXACT_POWERS[EXACT_POWER_LIMIT + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Integers up to 2^53 are exact doubles.
inline constexpr std::uint64_t EXACT_INTEGER_LIMIT = std::uint64_t{1} << 53;

// Answers significand * 10^power, rounded to nearest, ties to even, when the significand
// is at most 2^53 and |power| at most 22, and returns false for every other input (value
// then untouched). Guarantee: both factors are exact doubles, so the one multiplication or
// division rounds the exact value once, correctly. Such values lie between 10^-22 and
// 2^53 * 10^22, far from both ends of the range, so no range rule applies to them.
// Example: 5 * 10^-1 gives 0.5; 2^53 + 1 and 10^23 are handed on.
inline bool exact_small_path(std::uint64_t significand, long power, double& value) noexcept
{
  if (significand > EXACT_INTEGER_LIMIT || power < -EXACT_POWER_LIMIT || power > EXACT_POWER_LIMIT) {
    return false;
  }
  const auto m = static_cast<double>(significand);
  value = power < 0 ? m / EXACT_POWERS[-power] : m * EXACT_POWERS[power];
  return true;
}

}  // namespace vintrel
