#pragma once

#include <cstdint>

#include "convert/truncated_double.hpp"

namespace vintrel {

// mantissa * 10^power cut to a double, computed exactly with big integers. For a non-zero
// mantissa and a power in [DECIMAL_POWER_MIN, DECIMAL_POWER_MAX]. Slow (up to about 35,000
// instructions, a long division one bit at a time): the last rung of the real-number
// reader's ladder (conversion_ladder.cpp), taken only when the 128-bit product cannot decide.
//
// Example: 3 * 10^-324 lies between 0 and 2^-1074 (about 4.94e-324), above their
// midpoint: bits 0, ABOVE, so it rounds to nearest to 2^-1074 and toward zero to 0.
TruncatedDouble decimal_to_double_exactly(std::uint64_t mantissa, int power) noexcept;

}  // namespace vintrel
