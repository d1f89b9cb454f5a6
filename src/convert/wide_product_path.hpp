#pragma once

#include <bit>
#include <cstdint>

#include "convert/powers_of_five.hpp"
#include "convert/truncated_double.hpp"
#include "convert/wide_multiply.hpp"

namespace vintrel {

namespace detail {

static_assert(powers_of_five::SMALLEST == DECIMAL_POWER_MIN && powers_of_five::LARGEST == DECIMAL_POWER_MAX);

// Bits of a double.
inline constexpr int FRACTION_BITS = 52;
inline constexpr std::uint64_t IMPLICIT_BIT = std::uint64_t{1} << FRACTION_BITS;
inline constexpr int EXPONENT_BIAS = 1023;
inline constexpr int INFINITE_EXPONENT = 0x7FF;

// Powers of ten for which the table's 128 bits of 5^q make the product exact enough to
// decide every rounding (see powers_of_five.py).
inline constexpr int EXACT_PRODUCT_LOW = -27;
inline constexpr int EXACT_PRODUCT_HIGH = 55;
// Only m * 10^q with q in this range can lie exactly halfway between two doubles: the
// midpoint is an odd 54-bit integer times 2^k, so for q < 0 the m of at most 19 digits must
// hold 5^-q times that odd integer (5^5 * 2^53 > 10^19), and for q > 0 the factor 5^q must
// fit in 54 bits (5^24 > 2^54).
inline constexpr int HALFWAY_POWER_LOW = -4;
inline constexpr int HALFWAY_POWER_HIGH = 23;

}  // namespace detail

// The second rung of the real-number reader's ladder: the Eisel-Lemire method, which
// multiplies the significand by a 128-bit power of five (powers_of_five.hpp).
//
// For a non-zero significand and a power in [DECIMAL_POWER_MIN, DECIMAL_POWER_MAX]: cuts
// significand * 10^power to a double and returns true, or returns false (cut untouched)
// when the truncated power of five cannot settle the cut; the exact conversion must then
// answer. Guarantee: when it answers, its cut equals that of decimal_to_double_exactly.
// It hands over only where the low word of the product is all ones and the table entry
// is truncated; src/convert/hand_over_inputs.py finds every such input.
//
// The product of the normalised significand with the top 64 bits of 5^power carries the
// 55 bits that matter (52 stored, the implicit one, a rounding bit, and one that the
// normalisation may lose). Only when the bits below those are all ones could the
// truncated part of the product carry into them; then the low 64 bits of 5^power join
// in, and if the low word is still all ones the answer is left to the exact conversion.
// Outside [-27, 55] the product lies below the exact value by less than one unit of its
// low word, and the exact value is never on a midpoint or a double, so the bits above
// decide both the cut and the side of the midpoint.
// Example: 9007199254740993 * 10^0 lies halfway between 2^53 and 2^53 + 2; the product
// is exact, the rounding bit is set with nothing below it: bits of 2^53, AT the midpoint.
inline bool wide_product_path(std::uint64_t significand, int power, TruncatedDouble& cut) noexcept
{
  using namespace detail;
  const int leading_zeros = std::countl_zero(significand);
  const std::uint64_t normalised = significand << leading_zeros;
  const powers_of_five::Entry& entry = powers_of_five::TABLE[power - powers_of_five::SMALLEST];

  constexpr int KEPT_BITS = FRACTION_BITS + 3;
  constexpr std::uint64_t BELOW_KEPT = ~std::uint64_t{0} >> KEPT_BITS;
  Product128 product = multiply_wide(normalised, entry.high);
  if ((product.high & BELOW_KEPT) == BELOW_KEPT) {
    const Product128 low_part = multiply_wide(normalised, entry.low);
    product.low += low_part.high;
    if (product.low < low_part.high) {
      ++product.high;
    }
  }
  if (product.low == ~std::uint64_t{0} && (power < EXACT_PRODUCT_LOW || power > EXACT_PRODUCT_HIGH)) {
    return false;
  }

  // The product lies in [2^126, 2^128); keep 54 bits: the 53 of the double and the
  // rounding bit.
  const int upper_bit = static_cast<int>(product.high >> 63);
  const int shift = upper_bit + 64 - KEPT_BITS;
  const std::uint64_t kept = product.high >> shift;
  // floor(power * log2(10)) as 217706 * power / 2^16, exact over the table's range.
  constexpr int LOG2_10_SCALED = 217706;
  const int exponent = ((LOG2_10_SCALED * power) >> 16) + 63 + upper_bit - leading_zeros + EXPONENT_BIAS;

  if (exponent >= INFINITE_EXPONENT) {
    cut = {0, Midpoint::BELOW, true};
    return true;
  }
  if (exponent <= 0) {
    // Subnormal: shift down to the fixed exponent; the bits are then the significand.
    // No midpoint can be met exactly this far from 10^0.
    const int drop = 1 - exponent;
    const std::uint64_t subnormal = drop >= 64 ? 0 : kept >> drop;
    cut = {subnormal >> 1, (subnormal & 1) != 0 ? Midpoint::ABOVE : Midpoint::BELOW, false};
    return true;
  }

  Midpoint midpoint = Midpoint::BELOW;
  if ((kept & 1) != 0) {
    // On the midpoint only when nothing lies below the rounding bit, which only an exact
    // product can show.
    const bool exact_tie = product.low <= 1 && power >= HALFWAY_POWER_LOW && power <= HALFWAY_POWER_HIGH &&
                           (kept << shift) == product.high;
    midpoint = exact_tie ? Midpoint::AT : Midpoint::ABOVE;
  }
  const std::uint64_t fraction = (kept >> 1) & ~IMPLICIT_BIT;
  cut = {(static_cast<std::uint64_t>(exponent) << FRACTION_BITS) | fraction, midpoint, false};
  return true;
}

}  // namespace vintrel
