#include "convert/parse_real.hpp"

#include <cmath>
#include <limits>

#include "convert/conversion_ladder.hpp"
#include "convert/scan_real.hpp"

namespace vintrel {

// The text is read in stages, one header each: scan_real splits it into sign, significand
// and exponent; convert_to_double climbs the conversion ladder under the range rules. The
// stages are defined in their headers so that the compiler sees the whole reader here and
// makes one function of its hot path: as separate compiled units, or with scan_real left
// as a call, the reader takes a fifth longer (bench/parse_real_bench).
double parse_real(std::string_view text) noexcept
{
  const ScannedReal number = scan_real(text);
  const double sign = number.negative ? -1.0 : 1.0;
  switch (number.form) {
    case RealForm::NO_NUMBER:
      return 0.0;
    case RealForm::SIGNED_INFINITY:
      return sign * std::numeric_limits<double>::infinity();
    case RealForm::SIGNED_NAN:
      return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    case RealForm::NUMBER:
      break;
  }
  return sign * convert_to_double(number.significand, number.point_power, number.exponent);
}

}  // namespace vintrel
