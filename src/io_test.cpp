// Reading lines and writing result values.
#include "io.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {
namespace {

using test::input;

struct LineCase {
  std::string text;
  std::vector<std::string> lines;
};
const LineCase kLineCases[] = {
    {"", {}},
    {"a\nb\n", {"a", "b"}},
    {"a\nb", {"a", "b"}},
    {"abcdefg", {"abcdefg"}},
    {"\n\n", {"", ""}},
    {"a\r\n", {"a\r"}},
    {" x \n", {" x "}},
    {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    {std::string(5000, '7') + "\nz", {std::string(5000, '7'), "z"}},
};

TEST(Io, ReturnsEachLineWithoutItsNewline) {
  for (const auto &c : kLineCases) {
    SCOPED_TRACE(c.text.substr(0, 10));
    test::FilePtr in = input(c.text);
    ASSERT_TRUE(in);
    std::vector<std::string> lines;
    for (std::string line; read_line(in.get(), line);)
      lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_FALSE(std::ferror(in.get()));
  }
}

// The block reader gives the lines read_line gives, each followed by a NUL,
// whatever the size of its blocks: lines across a block's end, longer than
// a block, and a last line without a newline that fills the block.
TEST(Io, LineReaderGivesTheLinesOfReadLine) {
  for (std::size_t block :
       std::initializer_list<std::size_t>{2, 3, 4, 7, 4096, 65536})
    for (const auto &c : kLineCases) {
      SCOPED_TRACE(c.text.substr(0, 10) + " block " + std::to_string(block));
      test::FilePtr in = input(c.text);
      ASSERT_TRUE(in);
      LineReader reader(in.get(), block);
      std::vector<std::string> lines;
      for (std::string_view line; reader.next(line);) {
        EXPECT_EQ(line.data()[line.size()], '\0');
        lines.emplace_back(line);
      }
      EXPECT_EQ(lines, c.lines);
      std::string_view after;
      EXPECT_FALSE(reader.next(after));
      EXPECT_FALSE(std::ferror(in.get()));
    }
}

// Result lines are written without printf for speed; the digits must be
// printf's own, to the last rounding of a tie.
TEST(Io, ValuesAreWrittenAsPrintfWritesThem) {
  std::vector<long double> values = {
      0.0L, -0.0L, 0.5L, 1.5L, 2.5L, -2.5L, 1.125L, 0.125L, -0.001L, 1e-20L,
      -1e-30L, 18446744073709551615.0L, 18446744073709551616.0L, 1e30L, 1e300L,
      1.0L / 3, 2.0L / 3, 0.1L, 1e19L - 0.5L, HUGE_VALL, -HUGE_VALL,
      std::nanl(""), -std::nanl(""),
      // The edges of the exact path: 2^63,
      // 2^64 and its neighbours, the
      // smallest exponents it takes and
      // subnormals.
      std::ldexp(1.0L, 63), std::ldexp(1.0L, 64) - 1, std::ldexp(1.0L, 64),
      std::ldexp(1.0L, -64), std::ldexp(1.0L, -65), std::ldexp(3.0L, -66),
      -std::ldexp(1.0L, -20), LDBL_MIN, -LDBL_TRUE_MIN, LDBL_MAX};
  // Whole parts on either side of each length in digits, and of each
  // group of eight digits; the value just below a power of ten rounds up
  // to it, carrying into one digit more, at every precision that drops
  // its decimals.
  for (long double power = 10; power < 1e20L; power *= 10)
    for (long double v :
         {power - 1, power, power + 0.5L, std::nextafter(power, 0.0L),
          std::nextafter(power, HUGE_VALL)})
      values.push_back(v);
  for (long double power = 0.1L; power > 1e-20L; power /= 10)
    for (long double v :
         {std::nextafter(power, 0.0L), std::nextafter(power, HUGE_VALL)})
      values.push_back(v);
  // printf writes "nan" for an x87 unnormal and pseudo-zero, whose integer
  // bit is clear though their exponent is a normal one: no digits may be
  // made of their bits.
  for (std::uint64_t significand : {std::uint64_t{1} << 62, std::uint64_t{0}}) {
    if (std::numeric_limits<long double>::digits != 64)
      break;
    long double odd = 0;
    std::uint16_t sign_exponent = 16383;
    std::memcpy(&odd, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char *>(&odd) + 8, &sign_exponent,
                sizeof sign_exponent);
    values.push_back(odd);
  }
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    long double mantissa =
        static_cast<long double>(rng()) / 18446744073709551616.0L;
    int exponent = static_cast<int>(rng() % 160) - 80;
    if (i % 4 == 0)
      exponent = static_cast<int>(rng() % 8) - 4 + (i % 8 ? 64 : -64);
    long double v = std::ldexp(mantissa, exponent);
    values.push_back(rng() % 2 ? v : -v);
    // Exact ties at the printed decimals.
    values.push_back(static_cast<long double>(rng() % 100000) / 8);
  }
  // Every precision of the exact path, each count of decimals within its
  // groups of eight, and one left to printf.
  const int kPrecisions[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                             11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 65};
  // A result line is the same text with its newline, written to a stream.
  char *written = nullptr;
  std::size_t written_size = 0;
  std::FILE *lines = open_memstream(&written, &written_size);
  ASSERT_TRUE(lines);
  std::string want_lines;
  for (long double v : values)
    for (int precision : kPrecisions) {
      char want[6000];
      std::snprintf(want, sizeof want, "%.*Lf", precision, v);
      std::string got = "x";
      append_value(got, v, precision);
      ASSERT_EQ(got, std::string("x") + want)
          << "value " << static_cast<double>(v) << " precision " << precision;
      write_value_line(v, precision, lines);
      want_lines.append(want).append("\n");
    }
  std::fclose(lines);
  EXPECT_TRUE(std::string(written, written_size) == want_lines);
  std::free(written);
}

} // namespace
} // namespace quorvex
