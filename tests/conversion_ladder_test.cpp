// The rungs of the real-number reader's ladder, each driven directly: the exact
// small-number path, the 128-bit product and its hand-over to the exact conversion, the
// range rules, and the 64x64-bit multiplication under the product. Expected values are
// exact roundings written as hexfloats.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "convert/conversion_ladder.hpp"
#include "convert/decimal_to_double.hpp"
#include "convert/exact_small_path.hpp"
#include "convert/parse_real.hpp"
#include "convert/range_rules.hpp"
#include "convert/wide_multiply.hpp"
#include "convert/wide_product_path.hpp"
#include "hand_over_cases.hpp"
#include "support/midpoint_name.hpp"

namespace {

using vintrel::Midpoint;
using vintrel::TruncatedDouble;

constexpr double LARGEST = std::numeric_limits<double>::max();

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

std::string hex(double x)
{
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", x);
  return buffer;
}

std::string text_of(std::uint64_t mantissa, int power)
{
  return std::to_string(mantissa) + "e" + std::to_string(power);
}

const char* name(Midpoint midpoint) { return vintrel::test_support::midpoint_name(midpoint); }

// Two cuts are the same when both overflow, or neither does and bits and side agree.
::testing::AssertionResult same_cut(const TruncatedDouble& actual, const TruncatedDouble& expected)
{
  if (actual.overflow == expected.overflow &&
      (actual.overflow || (actual.bits == expected.bits && actual.midpoint == expected.midpoint))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << (actual.overflow ? "overflow" : hex(std::bit_cast<double>(actual.bits)))
                                       << " " << name(actual.midpoint) << ", expected "
                                       << (expected.overflow ? "overflow" : hex(std::bit_cast<double>(expected.bits))) << " "
                                       << name(expected.midpoint);
}

::testing::AssertionResult same_double(double actual, double expected)
{
  if (bits_of(actual) == bits_of(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << hex(actual) << ", expected " << hex(expected);
}

// ---- The 64x64-bit multiplication ---------------------------------------------------

TEST(MultiplyWide, PortableMatchesKnownProductsAndTheNativeOne)
{
  constexpr std::uint64_t ALL = ~std::uint64_t{0};
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    vintrel::Product128 product;
  };
  static constexpr Case cases[] = {
      {0, ALL, {0, 0}},
      {1, ALL, {0, ALL}},
      {ALL, ALL, {ALL - 1, 1}},  // (2^64 - 1)^2 = 2^128 - 2^65 + 1
      {std::uint64_t{1} << 32, std::uint64_t{1} << 32, {1, 0}},
      {0xFFFFFFFFU, 0xFFFFFFFFU, {0, 0xFFFFFFFE00000001U}},
      {0xFFFFFFFF00000001U, 0x00000001FFFFFFFFU, {0x1FFFFFFFDU, 0x2FFFFFFFFU}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.a << " * " << c.b);
    const vintrel::Product128 product = vintrel::multiply_wide_portable(c.a, c.b);
    EXPECT_EQ(product.high, c.product.high);
    EXPECT_EQ(product.low, c.product.low);
  }

  // Random words with runs of ones and zeros, against the machine's own multiplication.
  std::mt19937_64 random(128);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t a = random() >> (random() % 64);
    const std::uint64_t b = (random() % 4 == 0) ? ~(random() >> (random() % 64)) : random();
    const vintrel::Product128 portable = vintrel::multiply_wide_portable(a, b);
    const vintrel::Product128 used = vintrel::multiply_wide(a, b);
    ASSERT_EQ(portable.high, used.high) << a << " * " << b;
    ASSERT_EQ(portable.low, used.low) << a << " * " << b;
    // The low word never depends on the machine.
    ASSERT_EQ(portable.low, a * b);
  }
  if (!vintrel::HAS_NATIVE_MULTIPLY_WIDE) {
    GTEST_SKIP() << "no native 128-bit multiplication here: the portable one was checked on its own";
  }
}

// ---- The exact small-number path ----------------------------------------------------

TEST(ExactSmallPath, AnswersOnlyWhereBothFactorsAreExact)
{
  struct Answered {
    std::uint64_t mantissa;
    long power;
    double value;
  };
  static constexpr Answered answered[] = {
      {5, -1, 0.5},
      {1, -22, 0x1.e392010175ee6p-74},  // 1e-22: the smallest power held exactly
      {1, 22, 1e22},
      {9007199254740992, 0, 0x1p53},  // 2^53, the largest significand taken
      {9007199254740992, 22, 0x1.0f0cf064dd592p+126},
      {9007199254740991, -22, 0x1.e392010175ee5p-21},
      {123, -7, 0x1.9cb8320b15070p-17},
  };
  for (const Answered& c : answered) {
    SCOPED_TRACE(text_of(c.mantissa, static_cast<int>(c.power)));
    double value = -1.0;
    ASSERT_TRUE(vintrel::exact_small_path(c.mantissa, c.power, value));
    EXPECT_TRUE(same_double(value, c.value));
  }

  // Each of these needs a rounding that one double operation cannot give exactly; the
  // value is left untouched and the later rungs answer.
  struct HandedOn {
    std::uint64_t mantissa;
    long power;
  };
  static constexpr HandedOn handed_on[] = {
      {9007199254740993, 0},  // 2^53 + 1 is no double
      {9007199254740993, -1},
      {1, 23},
      {1, -23},
      {9999999999999999999U, 0},
      {9007199254740992, 23},
  };
  for (const HandedOn& c : handed_on) {
    SCOPED_TRACE(text_of(c.mantissa, static_cast<int>(c.power)));
    double value = -1.0;
    EXPECT_FALSE(vintrel::exact_small_path(c.mantissa, c.power, value));
    EXPECT_EQ(value, -1.0);
  }
}

// ---- The 128-bit product ------------------------------------------------------------

struct CutCase {
  std::uint64_t mantissa;
  int power;
  double toward_zero;
  Midpoint midpoint;
};

// Inputs the 128-bit product settles, each with its exact cut; among them ties and the
// values just beside them at both ends of the powers where a tie can occur, the
// subnormals, 2^1023 and the overflow, and every input where the low word of the product
// is all ones but the table is exact (found by hand_over_inputs.py).
TEST(WideProductPath, AnswersWithTheExactCut)
{
  static constexpr CutCase cases[] = {
      {9007199254740993, 0, 0x1p53, Midpoint::AT},
      {9007199254740995, 0, 0x1.0000000000001p53, Midpoint::AT},
      {1, 23, 0x1.52d02c7e14af6p+76, Midpoint::AT},  // 1e23, a tie at the highest power that has one
      // (2^53 + 1) * 5^4 * 10^-4 = 2^49 + 2^-4: a tie at the lowest power that has one.
      {5629499534213120625, -4, 0x1p49, Midpoint::AT},
      {5629499534213120627, -4, 0x1p49, Midpoint::ABOVE},
      {5629499534213120623, -4, 0x1p49, Midpoint::BELOW},
      // 2^53 + 1.001: nothing in the high word below the rounding bit, but the low word is
      // not zero.
      {9007199254740993001, -3, 0x1p53, Midpoint::ABOVE},
      {1, -1, 0x1.9999999999999p-4, Midpoint::ABOVE},
      {123, -7, 0x1.9cb8320b1506fp-17, Midpoint::ABOVE},
      {9999999999999999999U, -30, 0x1.5fd7fe1796495p-37, Midpoint::BELOW},
      {9999999999999999999U, 56, 0x1.1afd6ec0e1411p+249, Midpoint::BELOW},
      {1, -28, 0x1.fb0f6be506019p-94, Midpoint::BELOW},
      // 1.5 * 2^-1074 lies between the two below.
      {7410984687618698162, -342, 0x0.0000000000001p-1022, Midpoint::BELOW},
      {7410984687618698163, -342, 0x0.0000000000001p-1022, Midpoint::ABOVE},
      // Below 2^-1074, on either side of half of it, and far below.
      {4940656458412465441, -342, 0.0, Midpoint::ABOVE},
      {2470328229206232720, -342, 0.0, Midpoint::BELOW},
      {1, -324, 0.0, Midpoint::BELOW},
      {8988465674311579538, 289, 0x1.fffffffffffffp+1022, Midpoint::ABOVE},
      {8988465674311579539, 289, 0x1p1023, Midpoint::BELOW},
      {17976931348623157, 292, 0x1.ffffffffffffep+1023, Midpoint::ABOVE},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(text_of(c.mantissa, c.power));
    TruncatedDouble cut{};
    ASSERT_TRUE(vintrel::wide_product_path(c.mantissa, c.power, cut));
    EXPECT_TRUE(same_cut(cut, {bits_of(c.toward_zero), c.midpoint, false}));
  }

  TruncatedDouble cut{};
  ASSERT_TRUE(vintrel::wide_product_path(17976931348623160, 292, cut));  // above 2^1024
  EXPECT_TRUE(cut.overflow);

  for (const vintrel::test::LowWordAllOnes& c : vintrel::test::ANSWERED) {
    SCOPED_TRACE(text_of(c.mantissa, c.power));
    ASSERT_TRUE(vintrel::wide_product_path(c.mantissa, c.power, cut));
    EXPECT_TRUE(same_cut(cut, vintrel::decimal_to_double_exactly(c.mantissa, c.power)));
    EXPECT_TRUE(same_double(vintrel::parse_real(text_of(c.mantissa, c.power)), c.value));
  }
}

// Every input whose product leaves the low word all ones where the table is truncated:
// the product must hand it over, untouched, and the ladder must then give the exact cut,
// which the reader rounds correctly. 9280786500547668979e-67, for one, lies above
// 2^-160 * 1.35, yet a cut taken from the product alone would be wrong.
TEST(WideProductPath, HandsOverWhatItCannotSettle)
{
  ASSERT_GT(std::size(vintrel::test::HANDED_OVER), 0U);
  for (const vintrel::test::LowWordAllOnes& c : vintrel::test::HANDED_OVER) {
    const std::string text = text_of(c.mantissa, c.power);
    SCOPED_TRACE(text);
    TruncatedDouble cut{0x5555, Midpoint::AT, false};
    EXPECT_FALSE(vintrel::wide_product_path(c.mantissa, c.power, cut));
    EXPECT_TRUE(same_cut(cut, {0x5555, Midpoint::AT, false}));

    const TruncatedDouble exact = vintrel::decimal_to_double_exactly(c.mantissa, c.power);
    EXPECT_TRUE(same_cut(vintrel::cut_to_double(c.mantissa, c.power), exact));
    EXPECT_TRUE(same_double(vintrel::value_of_cut(exact), c.value));
    EXPECT_TRUE(same_double(vintrel::parse_real(text), c.value));
    EXPECT_TRUE(same_double(vintrel::parse_real("-" + text), -c.value));
  }
}

// ---- The range rules ----------------------------------------------------------------

TEST(RangeRules, SettleFromTheWrittenForm)
{
  struct Case {
    std::uint64_t significand;
    long exponent;
    bool settled;
    double magnitude;
  };
  constexpr long LIMIT = vintrel::REAL_EXPONENT_LIMIT;
  static constexpr Case cases[] = {
      {0, LIMIT + 1, true, 0.0},  // a zero significand, whatever the exponent
      {0, 0, true, 0.0},
      {1, LIMIT + 1, true, LARGEST},  // beyond the limit the written exponent alone decides
      {1, -LIMIT - 1, true, 0.0},
      {9999999999999999999U, 99999, true, LARGEST},
      {1, LIMIT, false, 0.0},  // up to it the value does
      {1, -LIMIT, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.significand << "e" << c.exponent);
    double magnitude = -1.0;
    EXPECT_EQ(vintrel::settled_by_written_form(c.significand, c.exponent, magnitude), c.settled);
    EXPECT_TRUE(same_double(magnitude, c.settled ? c.magnitude : -1.0));
  }
}

TEST(RangeRules, SettleWhatLiesBeyondTheEnds)
{
  struct Case {
    std::uint64_t significand;
    long power;
    bool settled;
    double magnitude;
  };
  static constexpr Case cases[] = {
      {1, 308, false, 0.0},  // 1e308, in range
      {10, 308, true, LARGEST},  // 1e309
      {1, 4932, true, LARGEST},
      {9999999999999999999U, 290, false, 0.0},  // just below 10^309
      {1, -324, false, 0.0},                     // 1e-324 still reaches the conversion
      {1, -325, true, 0.0},
      {1, -4932, true, 0.0},
      {9999999999999999999U, -342, false, 0.0},
      {999999999999999999U, -342, true, 0.0},  // one digit fewer: below 10^-324
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.significand << "e" << c.power);
    double magnitude = -1.0;
    EXPECT_EQ(vintrel::settled_by_magnitude(c.significand, c.power, magnitude), c.settled);
    EXPECT_TRUE(same_double(magnitude, c.settled ? c.magnitude : -1.0));
  }
}

// The cut double under the rules: to nearest, ties to even, except from 2^1023 on
// (toward zero) and below 2^-1074 (0).
TEST(RangeRules, RoundTheCut)
{
  struct Case {
    double toward_zero;
    Midpoint midpoint;
    double value;
  };
  constexpr double ONE_UP = 0x1.0000000000001p0;
  static constexpr Case cases[] = {
      {1.0, Midpoint::BELOW, 1.0},
      {1.0, Midpoint::AT, 1.0},  // even: stays
      {1.0, Midpoint::ABOVE, ONE_UP},
      {ONE_UP, Midpoint::AT, 0x1.0000000000002p0},  // odd: up to even
      {ONE_UP, Midpoint::BELOW, ONE_UP},
      {0x0.0000000000001p-1022, Midpoint::AT, 0x0.0000000000002p-1022},
      {0x0.0000000000002p-1022, Midpoint::AT, 0x0.0000000000002p-1022},
      {0x0.fffffffffffffp-1022, Midpoint::ABOVE, 0x1p-1022},  // into the normals
      {0.0, Midpoint::ABOVE, 0.0},  // below 2^-1074 even where nearest is 2^-1074
      {0x1.fffffffffffffp+1022, Midpoint::ABOVE, 0x1p1023},  // below 2^1023: nearest
      {0x1p1023, Midpoint::ABOVE, 0x1p1023},               // from 2^1023: toward zero
      {LARGEST, Midpoint::ABOVE, LARGEST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << hex(c.toward_zero) << " " << name(c.midpoint));
    EXPECT_TRUE(same_double(vintrel::value_of_cut({bits_of(c.toward_zero), c.midpoint, false}), c.value));
  }
  EXPECT_TRUE(same_double(vintrel::value_of_cut({0, Midpoint::BELOW, true}), LARGEST));
}

// ---- The whole ladder ---------------------------------------------------------------

// One input per way up the ladder, through the entry that parse_real uses.
TEST(ConversionLadder, EachWayGivesTheRoundedValue)
{
  struct Case {
    std::uint64_t significand;
    long point_power;
    long exponent;
    double value;
  };
  static constexpr Case cases[] = {
      {0, 0, 7, 0.0},                                   // settled by the range rules
      // The written exponent decides before the small path could: 10^(4940 - 4933) = 10^7.
      {1, 4940, -4933, 0.0},
      {1, -4940, 4933, LARGEST},
      {1, 4000, -3692, 0x1.1ccf385ebc89fp+1023},  // their sum counts: 1e308, toward zero
      {25, -1, 0, 2.5},                                 // the exact small-number path
      {9007199254740993, 0, 0, 0x1p53},                 // the product: a tie, to even
      {9280786500547668979U, -60, -7, 0x1.5b3c4648d587fp-160},  // handed over
      {8988465674311581534, 289, 0, 0x1p1023},          // toward zero from 2^1023
      {4940656458412465441, -342, 0, 0.0},              // below 2^-1074
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.significand << " * 10^(" << c.point_power << " + " << c.exponent << ")");
    EXPECT_TRUE(same_double(vintrel::convert_to_double(c.significand, c.point_power, c.exponent), c.value));
  }
}

}  // namespace
