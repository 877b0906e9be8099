#include "numeral.h"

#include "eval.h"
#include "grammar.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace quorvex {
namespace {

using test::kInf;
using test::kNaN;

using test::same_bits;
long double read(const std::string &text) { return test::read_value(text); }

long double from_bits(std::uint64_t mantissa, unsigned exponent) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, &mantissa, 8);
  bytes[8] = static_cast<unsigned char>(exponent);
  bytes[9] = static_cast<unsigned char>(exponent >> 8);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

TEST(Numeral, WritesTheFewestDigitsPlainWhenNoLonger) {
  const struct {
    const char *literal; // read by quorvex, or null for `value`
    long double value;
    const char *want;
  } kCases[] = {
      {"0", 0, "0"},
      {nullptr, -0.0L, "-0"},
      {"1", 0, "1"},
      {nullptr, -42, "-42"},
      {"0,5", 0, "0.5"},
      {"3.14159", 0, "3.14159"},
      {"0.1", 0, "0.1"},
      {"123456", 0, "123456"},
      {"1500", 0, "1500"},
      {"100", 0, "100"},
      // An exponent where it is shorter than the plain decimal.
      {"1000", 0, "1E3"},
      {"10000", 0, "1E4"},
      {"100000", 0, "1E5"},
      {"0.01", 0, "0.01"},
      {"0.001", 0, "1E-3"},
      {"1.5E-5", 0, "1.5E-5"},
      {"0.000015", 0, "1.5E-5"},
      // 1.2 is no double, so 1.2E6 is not 1200000, which the integer
      // mantissa gives.
      {"1200000", 0, "12E5"},
      {"1.2E6", 0, "1.2E6"},
      {"1E-320", 0, "1E-320"},
      // An integer above 2^53 reads through double: these digits give the
      // double that 2^64 is.
      {nullptr, 0x1p64L, "18446744073709552000"},
      {"123456789012345678901234", 0, "123456789012345690000000"},
      // Values no short text gives: digits that the reader's sum lands on.
      {nullptr, 0.2L, "0.19999999999999999847"},
      {nullptr, 7.25L, "7.2499999999999999896"},
      // Where the first digit's term rounds up (0.8 is 0.80000000000000004
      // in double), the values just below need more integer digits.
      {nullptr, 1.8L, "1799999999999999.86E-15"},
      {nullptr, 1 / 3.0L, "0.33333333333333334559"},
      // Beyond the range of one literal, exact divisors.
      {"1E300*1E300", 0, "9.881312916824931361E276/1E-323"},
      {"1E-310/3", 0, "0.0029961552247705173369/2^1023"},
      {nullptr, kInf, "1/0"},
      {nullptr, -kInf, "-1/0"},
      {nullptr, kNaN, "0/0"},
  };
  for (const auto &c : kCases) {
    long double v = c.literal ? read(c.literal) : c.value;
    SCOPED_TRACE(c.want);
    Numeral n = numeral(v);
    EXPECT_EQ(n.text, c.want);
    EXPECT_TRUE(same_bits(n.value, v));
  }
}

// Beyond the range of one literal, a value is a literal divided by 1E-323
// (2^-1073) or by 2^1023 as few times as bring it into range.
TEST(Numeral, SpreadsAValueOverTheFewestExactDivisors) {
  EXPECT_TRUE(same_bits(read("1E-323"), std::ldexp(1.0L, -1073)));
  EXPECT_TRUE(same_bits(read("2^1023"), std::ldexp(1.0L, 1023)));
  const struct {
    long double value;
    const char *divisor; // null: one literal
    int factors;
  } kCases[] = {
      {std::ldexp(1.0L, 999), nullptr, 0},
      {std::ldexp(1.5L, 1000), "/1E-323", 1},
      {std::ldexp(1.5L, 2072), "/1E-323", 1},
      {std::ldexp(1.5L, 2073), "/1E-323", 2},
      {3.7L * std::pow(10.0L, 3900), "/1E-323", 12},
      {LDBL_MAX, "/1E-323", 15},
      {-LDBL_MAX, "/1E-323", 15},
      {std::ldexp(1.0L, -1000), nullptr, 0},
      {std::ldexp(1.5L, -1001), "/2^1023", 1},
      {std::ldexp(1.5L, -2024), "/2^1023", 2},
      {LDBL_MIN, "/2^1023", 16},
      {-LDBL_TRUE_MIN, "/2^1023", 16},
      {std::nextafter(LDBL_MIN, 0.0L), "/2^1023", 16},
  };
  for (const auto &c : kCases) {
    Numeral n = numeral(c.value);
    SCOPED_TRACE(n.text);
    EXPECT_TRUE(same_bits(read(n.text), c.value));
    EXPECT_TRUE(same_bits(n.value, c.value));
    std::size_t literal = n.text.find('/');
    EXPECT_EQ(n.compound, c.factors > 0);
    if (!c.divisor) {
      EXPECT_EQ(literal, std::string::npos);
      continue;
    }
    std::string divisors;
    for (int i = 0; i < c.factors; ++i)
      divisors += c.divisor;
    EXPECT_EQ(n.text.substr(literal), divisors);
  }
}

// Random long doubles of every kind, a sixth each: any bit pattern (the
// subnormals and the largest values among them), values as arithmetic
// makes them, integers on both sides of 2^53, values of long literals,
// values near the ends of double's range and of long double's, and
// ordinary literals; each with either sign.
long double random_value(std::mt19937_64 &rng) {
  long double v = 0;
  switch (rng() % 6) {
  case 0:
    v = from_bits(rng() | 1ull << 63, static_cast<unsigned>(rng() % 0x7fff));
    if (rng() % 8 == 0) // a subnormal or pseudo-denormal pattern
      v = from_bits(rng() >> (rng() % 64), 0);
    break;
  case 1:
    v = static_cast<long double>(rng() >> (rng() % 60)) /
        static_cast<long double>((rng() >> (rng() % 60)) | 1) *
        std::pow(10.0L, static_cast<int>(rng() % 80) - 40);
    break;
  case 2:
    v = static_cast<long double>(rng() >> (rng() % 64));
    break;
  case 3: {
    std::string text;
    int digits = 18 + static_cast<int>(rng() % 20);
    for (int k = 0; k < digits; ++k)
      text += static_cast<char>('0' + (k == 0 ? 1 + rng() % 9 : rng() % 10));
    auto point = rng() % static_cast<std::uint64_t>(digits);
    text.insert(point + 1, 1, '.');
    if (rng() % 2)
      text += "E-" + std::to_string(rng() % 300);
    v = read(text);
    break;
  }
  case 4: {
    const long double kEnds[] = {LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN,
                                 DBL_MAX,  DBL_MIN,  DBL_TRUE_MIN};
    v = kEnds[rng() % 6] *
        (1 + static_cast<long double>(rng() % 1000000) * 1e-6L);
    if (!std::isfinite(v))
      v = LDBL_MAX;
    break;
  }
  default: {
    std::string text = std::to_string(rng() % 100000);
    if (rng() % 2)
      text += "." + std::to_string(rng() % 100000);
    if (rng() % 2)
      text +=
          "E" + std::string(rng() % 2 ? "-" : "") + std::to_string(rng() % 320);
    v = read(text);
  }
  }
  return rng() % 2 ? -v : v;
}

TEST(Numeral, ReadsBackAsItsValueWhichWritesTheSameText) {
  // The writer against the reader itself, on a million values: the text
  // reads back, bit for bit, as the value the numeral stands for; that
  // value's numeral is the same text; the value moved, if at all, by the
  // little that the manual page states.
  std::mt19937_64 rng(17);
  long moved = 0;
  long double largest_move = 0;
  std::size_t longest = 0, longest_literal = 0;
  const int kValues = 1000000;
  for (int i = 0; i < kValues; ++i) {
    long double v = random_value(rng);
    Numeral n = numeral(v);
    long double back = read(n.text);
    if (!same_bits(back, n.value) || numeral(n.value).text != n.text) {
      char shown[64];
      std::snprintf(shown, sizeof shown, "%.21Lg", v);
      ADD_FAILURE() << shown << " -> " << n.text << " reads back as "
                    << numeral(back).text;
      continue;
    }
    // A literal of 21 digits, seven zeros after the point and a sign, then
    // seven characters a divisor, 16 at the most (below 2^-16345).
    std::size_t literal = n.text.find('/');
    if (literal == std::string::npos || !std::isfinite(v))
      literal = n.text.size(); // 1/0, 0/0 and the like
    EXPECT_LE(literal, 31u) << n.text;
    EXPECT_EQ((n.text.size() - literal) % 7, 0u) << n.text;
    EXPECT_LE(n.text.size() - literal, 7u * 16) << n.text;
    longest = std::max(longest, n.text.size());
    longest_literal = std::max(longest_literal, literal);
    if (!same_bits(n.value, v) && std::isfinite(v)) {
      ++moved;
      long double move = std::fabs((n.value - v) / v);
      if (v != 0 && std::isnormal(v) && move > largest_move)
        largest_move = move;
    }
  }
  std::printf("%d values, %ld moved, largest relative move %.3Lg, longest "
              "text %zu, longest literal %zu\n",
              kValues, moved, largest_move, longest, longest_literal);
  // The manual page states 2E-19, a little more than one unit in the last
  // of long double's 64 bits.
  EXPECT_LT(largest_move, 2e-19L);
}

} // namespace
} // namespace quorvex
