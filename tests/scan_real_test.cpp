// Scanning a text into the parts of a real number, and the eight-digit reader under it.
#include "convert/scan_real.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "convert/eight_digits.hpp"
#include "convert/parse_real.hpp"

namespace {

using vintrel::RealForm;
using vintrel::ScannedReal;

const char* name(RealForm form)
{
  switch (form) {
    case RealForm::NO_NUMBER:
      return "NO_NUMBER";
    case RealForm::NUMBER:
      return "NUMBER";
    case RealForm::SIGNED_INFINITY:
      return "SIGNED_INFINITY";
    case RealForm::SIGNED_NAN:
      return "SIGNED_NAN";
  }
  return "?";
}

TEST(ScanReal, SplitsTheTextIntoItsParts)
{
  constexpr RealForm NUMBER = RealForm::NUMBER;
  struct Case {
    std::string_view text;
    ScannedReal expected;
  };
  static constexpr Case cases[] = {
      {"  -0012.50e1xyz", {NUMBER, true, 1250, -2, 1}},
      {"+7", {NUMBER, false, 7, 0, 0}},
      {".5", {NUMBER, false, 5, -1, 0}},
      {"5.", {NUMBER, false, 5, 0, 0}},
      {"5e", {NUMBER, false, 5, 0, 0}},  // an 'e' without digits is exponent 0
      {"5e-", {NUMBER, false, 5, 0, 0}},
      {"5E-007", {NUMBER, false, 5, 0, -7}},
      {"1.2.3", {NUMBER, false, 12, -1, 0}},
      {"-0", {NUMBER, true, 0, 0, 0}},
      {"0.000", {NUMBER, false, 0, -3, 0}},
      // Exactly 19 digits are read as written, leading zeros included ...
      {"0000000000000000001", {NUMBER, false, 1, 0, 0}},
      {"1234567890.123456789", {NUMBER, false, 1234567890123456789, -9, 0}},
      // ... more are cut to the first 19 significant ones, the rest moving the point.
      {"00000000000000000000001.5", {NUMBER, false, 15, -1, 0}},
      {"12345678901234567890123", {NUMBER, false, 1234567890123456789, 4, 0}},
      {"1234567890123456789.9999", {NUMBER, false, 1234567890123456789, 0, 0}},
      {"0.0000012345678901234567890123e-5", {NUMBER, false, 1234567890123456789, -24, -5}},
      {"99999999999999999999", {NUMBER, false, 9999999999999999999U, 1, 0}},
      {"+INF", {RealForm::SIGNED_INFINITY, false, 0, 0, 0}},
      {" -NANxyz", {RealForm::SIGNED_NAN, true, 0, 0, 0}},
      {"INF", {RealForm::NO_NUMBER, false, 0, 0, 0}},
      {"+inf", {RealForm::NO_NUMBER, false, 0, 0, 0}},
      {"-.e5", {RealForm::NO_NUMBER, true, 0, 0, 0}},
      {"", {RealForm::NO_NUMBER, false, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text '" << c.text << "'");
    const ScannedReal scanned = vintrel::scan_real(c.text);
    EXPECT_STREQ(name(scanned.form), name(c.expected.form));
    EXPECT_EQ(scanned.negative, c.expected.negative);
    if (c.expected.form == RealForm::NUMBER) {
      EXPECT_EQ(scanned.significand, c.expected.significand);
      EXPECT_EQ(scanned.point_power, c.expected.point_power);
      EXPECT_EQ(scanned.exponent, c.expected.exponent);
    }
  }
}

// However long, a written exponent is read exactly up to the limit and stays beyond it
// once past it, with its sign, without overflowing.
TEST(ScanReal, ExponentStopsGrowingPastTheLimit)
{
  constexpr long LIMIT = vintrel::REAL_EXPONENT_LIMIT;
  EXPECT_EQ(vintrel::scan_real("1e" + std::to_string(LIMIT)).exponent, LIMIT);
  EXPECT_EQ(vintrel::scan_real("1e-" + std::to_string(LIMIT + 1)).exponent, -(LIMIT + 1));
  for (const std::string& digits : {std::string(40, '9'), "4933" + std::string(30, '0'), "1" + std::string(1000, '0')}) {
    SCOPED_TRACE(digits.substr(0, 8));
    EXPECT_GT(vintrel::scan_real("1e" + digits).exponent, LIMIT);
    EXPECT_LT(vintrel::scan_real("1e-" + digits).exponent, -LIMIT);
  }
}

// ---- The eight-digit reader ---------------------------------------------------------

// The loads put the first character in the lowest byte on every machine; the portable
// load is checked here even where the native one is used.
TEST(EightDigits, LoadsPutTheFirstCharacterLowest)
{
  const std::string text = "12345678\x80\xff\x01 9abcdefgh";
  EXPECT_EQ(vintrel::eight_digits::load_portable(text.data()), 0x3837363534333231U);
  for (std::size_t start = 0; start + 8 <= text.size(); ++start) {
    SCOPED_TRACE(start);
    EXPECT_EQ(vintrel::eight_digits::load(text.data() + start), vintrel::eight_digits::load_portable(text.data() + start));
  }
}

// Every byte value at every one of the eight places: the word is all digits only when
// that byte is a digit too.
TEST(EightDigits, TellsDigitsFromEveryOtherByte)
{
  for (int place = 0; place < 8; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string chunk = "73019246";
      chunk[static_cast<std::size_t>(place)] = static_cast<char>(byte);
      const bool digit = byte >= '0' && byte <= '9';
      SCOPED_TRACE(::testing::Message() << "byte " << byte << " at " << place);
      ASSERT_EQ(vintrel::eight_digits::all_digits(vintrel::eight_digits::load_portable(chunk.data())), digit);
      if (digit) {
        ASSERT_EQ(vintrel::eight_digits::value(vintrel::eight_digits::load_portable(chunk.data())), std::stoul(chunk));
      }
    }
  }
}

TEST(EightDigits, ValueOfRandomDigits)
{
  std::mt19937_64 random(8);
  for (const std::string_view fixed : {"00000000", "99999999", "10000000", "00000001", "12345678"}) {
    EXPECT_EQ(vintrel::eight_digits::value(vintrel::eight_digits::load_portable(fixed.data())), std::stoul(std::string(fixed)));
  }
  for (int i = 0; i < 20000; ++i) {
    std::string chunk(8, '0');
    for (char& c : chunk) {
      c = static_cast<char>('0' + random() % 10);
    }
    ASSERT_EQ(vintrel::eight_digits::value(vintrel::eight_digits::load(chunk.data())), std::stoul(chunk)) << chunk;
  }
}

}  // namespace
