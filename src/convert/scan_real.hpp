#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/eight_digits.hpp"
#include "convert/parse_real.hpp"
#include "convert/text.hpp"

namespace vintrel {

// What a text starts with, as the real-number reader sees it.
enum class RealForm {
  NO_NUMBER,        // '', 'abc', '-', '.e5', 'inf': the value is 0
  NUMBER,           // digits, perhaps with a point and an exponent
  SIGNED_INFINITY,  // '+INF', '-INF'
  SIGNED_NAN,       // '+NAN', '-NAN'
};

// A text split into its parts. The number is significand * 10^(point_power + exponent).
struct ScannedReal {
  RealForm form;
  bool negative;
  std::uint64_t significand;  // the first 19 significant digits; 0 for a zero significand
  long point_power;           // from the place of the point and the digits dropped after the 19th
  long exponent;              // as written; past REAL_EXPONENT_LIMIT it stops growing
};

namespace detail {

inline constexpr std::size_t SPECIAL_WORD_LENGTH = 3;  // "INF" and "NAN"

// Reads the digits from p on into significand (significand * 10 + digit for each), which
// is exact while the whole significand has at most 19 digits, leading zeros included. A
// longer one is read again by the rule of the 19 significant digits, so once this run has
// passed 19 digits, the rest of it is only passed over; past 19 digits the value wraps.
// Returns the end of the digits.
inline const char* read_digits(const char* p, const char* end, std::uint64_t& significand) noexcept
{
  constexpr std::uint64_t HUNDRED_MILLION = 100000000U;
  // Added up in a local: the compiler cannot keep a value behind a reference in a
  // register across the reads of the text, which may alias it.
  std::uint64_t value = significand;
  const char* const start = p;
  while (end - p >= 8 && eight_digits::all_digits(eight_digits::load(p))) {
    value = value * HUNDRED_MILLION + eight_digits::value(eight_digits::load(p));
    p += 8;
    if (p - start > REAL_SIGNIFICANT_DIGITS) {
      while (end - p >= 8 && eight_digits::all_digits(eight_digits::load(p))) {
        p += 8;
      }
      break;
    }
  }
  for (; p != end && text::is_digit(*p); ++p) {
    value = value * 10 + text::digit_value(*p);
  }
  significand = value;
  return p;
}

// A significand of more than 19 digits, of which `whole` stand before the point (from
// whole_start) and `fraction` after it (from fraction_start): its first 19 significant
// digits, and the power of ten that goes with them before the written exponent.
inline void read_long_significand(const char* whole_start, std::ptrdiff_t whole, const char* fraction_start,
                           std::ptrdiff_t fraction, ScannedReal& number) noexcept
{
  // Digits are numbered across the point: 0 to whole - 1 before it, then the fraction.
  const auto digit = [&](std::ptrdiff_t k) { return k < whole ? whole_start[k] : fraction_start[k - whole]; };
  const std::ptrdiff_t total = whole + fraction;
  std::ptrdiff_t first = 0;  // the first significant digit
  while (first < total && digit(first) == '0') {
    ++first;
  }
  const std::ptrdiff_t kept = std::min<std::ptrdiff_t>(total - first, REAL_SIGNIFICANT_DIGITS);
  std::uint64_t significand = 0;
  for (std::ptrdiff_t k = first; k < first + kept; ++k) {
    significand = significand * 10 + text::digit_value(digit(k));
  }
  // whole - first significant digits stand before the point (negative when zeros follow
  // the point before the first one); kept of them form the significand.
  number.significand = significand;
  number.point_power = static_cast<long>(whole - first - kept);
}

}  // namespace detail

// Reads the grammar of parse_real (parse_real.hpp) from the start of text, up to the end
// of the number; the rest is ignored. Converts nothing and applies no range rule.
// Example: '  -0012.50e1xyz' gives NUMBER, negative, significand 1250, point_power -2,
// exponent 1.
// Always inlined: parse_real is its one caller on the hot path (see parse_real.cpp).
[[gnu::always_inline]] inline ScannedReal scan_real(std::string_view text) noexcept
{
  ScannedReal number{RealForm::NO_NUMBER, false, 0, 0, 0};
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && text::is_space(*p)) {
    ++p;
  }

  if (p != end && (*p == '+' || *p == '-')) {
    number.negative = *p == '-';
    ++p;
    // The special values exist only in signed, upper-case form, directly behind the sign.
    const std::string_view word(p, std::min(static_cast<std::size_t>(end - p), detail::SPECIAL_WORD_LENGTH));
    if (word == "INF") {
      number.form = RealForm::SIGNED_INFINITY;
      return number;
    }
    if (word == "NAN") {
      number.form = RealForm::SIGNED_NAN;
      return number;
    }
  }

  // Significand: digits, at most one point, digits. Every digit goes into the significand,
  // which is exact while there are at most 19 digits in all, leading zeros included;
  // longer significands are read again by the rule of the 19 significant digits.
  const char* const whole = p;
  p = detail::read_digits(p, end, number.significand);
  const std::ptrdiff_t whole_digits = p - whole;
  const char* fraction = p;
  std::ptrdiff_t fraction_digits = 0;
  if (p != end && *p == '.') {
    fraction = ++p;
    p = detail::read_digits(p, end, number.significand);
    fraction_digits = p - fraction;
  }
  if (whole_digits + fraction_digits == 0) {
    return number;
  }
  number.form = RealForm::NUMBER;
  number.point_power = -static_cast<long>(fraction_digits);
  if (whole_digits + fraction_digits > REAL_SIGNIFICANT_DIGITS) {
    detail::read_long_significand(whole, whole_digits, fraction, fraction_digits, number);
  }

  // Exponent. An 'e' without digits behind it (and its sign) counts as exponent 0. The
  // value stops growing once past the limit, so no digit count can overflow it.
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    long exponent = 0;
    for (; p != end && text::is_digit(*p); ++p) {
      if (exponent <= REAL_EXPONENT_LIMIT) {
        exponent = exponent * 10 + static_cast<long>(text::digit_value(*p));
      }
    }
    number.exponent = exponent_negative ? -exponent : exponent;
  }
  return number;
}

}  // namespace vintrel
