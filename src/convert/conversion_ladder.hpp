#pragma once

#include <cstdint>

#include "convert/decimal_to_double.hpp"
#include "convert/exact_small_path.hpp"
#include "convert/range_rules.hpp"
#include "convert/truncated_double.hpp"
#include "convert/wide_product_path.hpp"

// The conversion ladder of the real-number reader. Each rung answers or hands on:
//   1. exact_small_path (exact_small_path.hpp): significands up to 2^53 with powers of ten
//      up to 22 either way; one correctly rounded double operation.
//   2. wide_product_path (wide_product_path.hpp): the 128-bit product with a power of five;
//      hands on only where its low word is all ones and the table entry is truncated.
//   3. decimal_to_double_exactly (decimal_to_double.cpp): big integers; always answers.
// The range rules (range_rules.hpp) settle what lies beyond the ends and round the cut.

namespace vintrel {

// significand * 10^power cut to a double, for a non-zero significand and a power in
// [DECIMAL_POWER_MIN, DECIMAL_POWER_MAX]: by the 128-bit product, or, where that cannot
// decide, handed over to the exact big-integer conversion. Always the exact cut.
inline TruncatedDouble cut_to_double(std::uint64_t significand, int power) noexcept
{
  TruncatedDouble cut{};
  if (!wide_product_path(significand, power, cut)) {
    cut = decimal_to_double_exactly(significand, power);
  }
  return cut;
}

// The magnitude of significand * 10^(point_power + exponent) under the reader's range
// rules (range_rules.hpp), rounded to nearest, ties to even. Climbs the ladder: the range
// rules settle a zero significand and a written exponent beyond the limit; the exact
// small-number path answers where both factors are exact doubles; the range rules settle
// values beyond the ends; cut_to_double answers the rest.
inline double convert_to_double(std::uint64_t significand, long point_power, long exponent) noexcept
{
  double magnitude = 0.0;
  if (settled_by_written_form(significand, exponent, magnitude)) {
    return magnitude;
  }
  const long power = point_power + exponent;
  // The small path's values lie far inside the range, so the magnitude can wait for it.
  if (exact_small_path(significand, power, magnitude) || settled_by_magnitude(significand, power, magnitude)) {
    return magnitude;
  }
  return value_of_cut(cut_to_double(significand, static_cast<int>(power)));
}

}  // namespace vintrel
