/*
 * Checks the literal helpers from both ends: random texts and values for the arithmetic, small
 * tables for the forms and the bit work. Generated literals go through literal_value and the real
 * parser, and the two results must agree bit for bit. The generators start from fixed seeds, so a
 * failure comes back on the next run.
 */
#include "literal.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace quorvex {
namespace {

using namespace literal;
using test::read_value;
using test::same_bits;

TEST(Literal, ModelReadsAsTheParserDoes) {
  std::mt19937_64 rng(19);
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    int whole = static_cast<int>(rng() % 26);
    // The test on k == 0 forces one digit when `whole` is 0, since the grammar needs a digit
    // before the point.
    for (int k = 0; k < whole || k == 0; ++k)
      text += static_cast<char>('0' + rng() % 10);
    if (rng() % 2) {
      text += rng() % 4 ? '.' : ',';
      int places = static_cast<int>(rng() % 32);
      for (int k = 0; k < places; ++k)
        text += static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 2) {
      text += 'E';
      if (rng() % 2)
        text += '-';
      // Exponents run to 399, past the range of double: from 309 on the reader's power is
      // infinite, and below -323 it is zero, so both extremes are compared too.
      text += std::to_string(rng() % 400);
    }
    SCOPED_TRACE(text);
    ASSERT_TRUE(same_bits(literal_value(text.c_str()), read_value(text)));
  }
}

TEST(Literal, WritesDigitsInEachForm) {
  const struct {
    std::uint64_t digits;
    int count, exponent; // of the digits and of their first
    const char *plain, *point, *integer;
  } kCases[] = {
      {15, 2, 3, "1500", "1.5E3", "15E2"},
      {314159, 6, 0, "3.14159", "3.14159E0", "314159E-5"},
      {125, 3, -4, "0.000125", "1.25E-4", "125E-6"},
      {7, 1, 0, "7", "7E0", "7E0"},
      // Carried to one digit more, and trailing zeros dropped.
      {1000, 3, 0, "10", "1E1", "1E1"},
      {3030, 4, 2, "303", "3.03E2", "303E0"},
  };
  for (const auto &c : kCases) {
    Digits d = digits_of(c.digits, c.count, c.exponent);
    SCOPED_TRACE(c.plain);
    Text plain = plain_text(d), point = point_text(d),
         integer = integer_text(d);
    EXPECT_EQ(plain.c_str(), std::string(c.plain));
    EXPECT_EQ(point.c_str(), std::string(c.point));
    EXPECT_EQ(integer.c_str(), std::string(c.integer));
  }
  // The integer form keeps the zeros it is asked to: 220E-273 is another
  // value than 22E-272.
  Digits d = digits_of(220, 3, -271);
  // digits_of strips 220 to 22 and leaves the exponent at -271; keeping one zero gives -271 - 2 -
  // 1 + 1 = -273.
  Text kept = integer_text(d, 1);
  EXPECT_EQ(kept.c_str(), std::string("220E-273"));
  EXPECT_FALSE(same_bits(literal_value("220E-273"), literal_value("22E-272")));
}

TEST(Literal, ReadsTheIntegerPartFromTheBits) {
  const struct {
    long double value;
    std::uint64_t whole;
    bool exact;
  } kCases[] = {
      {0, 0, true},
      {0.75L, 0, false},
      {1, 1, true},
      {2.5L, 2, false},
      {0x1p53L + 1, (std::uint64_t{1} << 53) + 1, true},
      {0x1p63L, std::uint64_t{1} << 63, true},
      {0x1p64L - 1, ~std::uint64_t{0}, true},
      {1e-4940L, 0, false}, // a subnormal
  };
  for (const auto &c : kCases) {
    // For 2.5 the shift is 62, which leaves 2 and a nonzero remainder; at 2^63 it is 0 and the
    // significand itself is the integer.
    WholePart w = whole_part(bits_of(c.value));
    EXPECT_EQ(w.whole, c.whole) << static_cast<double>(c.value);
    EXPECT_EQ(w.exact, c.exact) << static_cast<double>(c.value);
  }
}

// The expansion holds a value's first 19 digits to within a few units of
// the last, whatever its exponent, and its integer part exactly.
TEST(Literal, ExpandsAValueToNineteenDigits) {
  std::mt19937_64 rng(23);
  for (int i = 0; i < 100000; ++i) {
    long double v =
        std::ldexp(1.0L + static_cast<long double>(rng() >> 11) * 0x1p-53L,
                   static_cast<int>(rng() % 32000) - 16000);
    Expansion e = expand(v);
    ASSERT_GE(e.whole, 1000000000000000000u);
    long double back =
        (static_cast<long double>(e.whole) + e.fraction) *
        std::pow(10.0L, static_cast<long double>(e.exponent - 18));
    // With `whole` near 10^18, this bound allows about ten units of its last digit.
    ASSERT_LT(std::fabs(back - v) / v, 1e-17L) << static_cast<double>(v);
    // From 2^64 on, `integer` is just the unshifted significand, so it is compared only below
    // that.
    if (v < 0x1p64L) {
      ASSERT_EQ(static_cast<long double>(e.integer), std::floor(v));
    }
  }
}

} // namespace
} // namespace quorvex
