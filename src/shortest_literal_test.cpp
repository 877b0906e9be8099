#include "shortest_literal.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace quorvex {
namespace {

using namespace literal;
using test::read_value;
using test::same_bits;

TEST(ShortestLiteral, TakesTheNearestDigitsOrBuildsThem) {
  const struct {
    const char *literal; // read by quorvex, or null for `value`
    long double value;
    const char *want;
  } kCases[] = {
      // The nearest digits, in the shortest form.
      {"0.1", 0, "0.1"},
      {"1500", 0, "1500"},
      {"1000", 0, "1E3"},
      {"0.000015", 0, "1.5E-5"},
      {"9.9996", 0, "9.9996"},
      {"1.2E6", 0, "1.2E6"},
      {"1200000", 0, "12E5"},
      // Digits built one by one, plain and with an exponent.
      {nullptr, 0.2L, "0.19999999999999999847"},
      {nullptr, 1 / 3.0L, "0.33333333333333334559"},
      {nullptr, 1.8L, "1799999999999999.86E-15"},
      {"0.333333333333333333", 0, "0.333333333333333333"},
  };
  for (const auto &c : kCases) {
    long double v = c.literal ? read_value(c.literal) : c.value;
    SCOPED_TRACE(c.want);
    Text t;
    ASSERT_TRUE(literal_text(v, bits_of(v), t));
    EXPECT_EQ(t.c_str(), std::string(c.want));
    EXPECT_TRUE(same_bits(read_value(t.c_str()), v));
  }
}

// Near the ends of double's range a literal's power of ten is subnormal or
// huge, but its nearest digits may still read back.
TEST(ShortestLiteral, FindsTheNearestDigitsNearTheEndsOfDouble) {
  for (const char *literal :
       {"1E-320", "2.2250738585072014E-308", "4E-323", "1.5E308", "9E307"}) {
    long double v = read_value(literal);
    Text t;
    ASSERT_TRUE(nearest_literal(v, bits_of(v), t)) << literal;
    EXPECT_EQ(t.c_str(), std::string(literal));
  }
  long double moved = std::nextafter(read_value("1E-320"), 1.0L);
  Text t;
  EXPECT_FALSE(nearest_literal(moved, bits_of(moved), t));
}

// For a value in the range of one literal the text found reads back as it,
// by the writer's model and by the parser; otherwise it is the closest
// found, less than 2E-19 of the value away, to which the value is moved.
TEST(ShortestLiteral, ReadsBackOrComesWithinTheStatedMove) {
  std::mt19937_64 rng(31);
  long missed = 0;
  for (int i = 0; i < 200000; ++i) {
    long double v;
    switch (rng() % 3) {
    case 0: // any significand and exponent of the range
      v = std::ldexp(1.0L + static_cast<long double>(rng() >> 1) * 0x1p-63L,
                     static_cast<int>(rng() % 1998) - 998);
      break;
    case 1: // a ratio, as arithmetic makes values
      v = static_cast<long double>(rng() >> (rng() % 60)) /
          static_cast<long double>((rng() >> (rng() % 60)) | 1);
      break;
    default: // an integer around 2^53
      v = static_cast<long double>((rng() >> 9) | 1) * (1 + rng() % 1000);
    }
    if (!(v > 0))
      continue;
    Text t;
    bool found = literal_text(v, bits_of(v), t);
    std::string text = t.c_str();
    ASSERT_LE(text.size(), 30u) << text;
    long double read = literal_value(text.c_str());
    ASSERT_TRUE(same_bits(read, read_value(text))) << text;
    if (found) {
      ASSERT_TRUE(same_bits(read, v)) << text;
    } else {
      ++missed;
      ASSERT_LT(std::fabs(read - v) / v, 2e-19L) << text;
    }
  }
  EXPECT_LT(missed, 2000); // a value of thousands that no text reaches
}

} // namespace
} // namespace quorvex
