/*
 * Tests the JSON writer in three ways: against tables of expected text, against random input, and
 * against a slower search for the fewest digits. Two small helpers run one appender each on an
 * empty string, so a result holds that appender's output alone, while the record test starts from
 * a string with text in it to show that the writer appends. The random generators have fixed
 * seeds, so a failing round comes back on the next run. The expected digits of values such as 1/3
 * and LDBL_MAX hold for a long double with a 64-bit mantissa.
 */
#include "json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace quorvex {
namespace {

using namespace std::string_literals;

// Takes a std::string, whose length is stored, so that NUL bytes in the middle of the text reach
// the writer.
std::string json_string(const std::string &text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

std::string json_number(long double v) {
  std::string out;
  append_json_number(out, v);
  return out;
}

TEST(Json, EscapesWhatAStringMustNotHold) {
  const struct {
    // The row that begins with a NUL needs the s suffix: a plain literal would be read as a C
    // string and end before its first byte.
    std::string text, want;
  } kCases[] = {
      {"", R"("")"},
      {"2x+3x", R"("2x+3x")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\0\x01\x1f"s, R"("\u0000\u0001\u001f")"},
      {"\x7f ~", "\"\x7f ~\""}, // DEL needs no escape
      {"/", R"("/")"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(json_string(c.text), c.want);
  }
}

// Well-formed UTF-8 stays as it is; each maximal ill-formed subsequence
// becomes one \ufffd, as Python's decode(errors="replace") counts them.
TEST(Json, ReplacesEachIllFormedSubsequenceOnce) {
  // The number of escapes follows from where a sequence stops being possible. After e0 the second
  // byte must be a0 or more, so e0 80 80 fails after one byte and each 80 then fails alone: three
  // escapes. In f0 9f 98 followed by '1' the three bytes are a valid start, so they share one
  // escape and the digit is kept. That literal is split because \x98 would otherwise take in the 1
  // as another hex digit.
  const struct {
    std::string text, want;
  } kCases[] = {
      {"\xc3\xa9", "\"\xc3\xa9\""},                 // U+00E9
      {"\xe2\x82\xac", "\"\xe2\x82\xac\""},         // U+20AC
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""}, // U+1F600
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},         // a real U+FFFD stays raw
      {"\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""}, // U+10FFFF
      {"\x80", R"("\ufffd")"},                      // a lone continuation
      {"\xbf\x80", R"("\ufffd\ufffd")"},
      {"\xc0\x80", R"("\ufffd\ufffd")"}, // overlong NUL
      {"\xc1\xbf", R"("\ufffd\ufffd")"},
      {"\xe0\x80\x80", R"("\ufffd\ufffd\ufffd")"},           // overlong
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},           // a surrogate
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}, // > U+10FFFF
      {"\xf5\x80", R"("\ufffd\ufffd")"},
      {"\xff\xfe", R"("\ufffd\ufffd")"},
      {"\xe2\x82", R"("\ufffd")"},   // cut short by the end
      {"\xe2\x82x", R"("\ufffdx")"}, // cut short by ASCII
      {"\xf0\x9f\x98"
       "1",
       R"("\ufffd1")"}, // one for the three bytes
      {"\xe2\xe2\x82\xac", "\"\\ufffd\xe2\x82\xac\""},
      {"1+\xe9", R"("1+\ufffd")"}, // Latin-1
      {"\xc3", R"("\ufffd")"},
      {"\xc3\"", R"("\ufffd\"")"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(json_string(c.text), c.want);
  }
}

// The output holds only printable ASCII, well-formed UTF-8 and escapes,
// whatever the bytes: no raw control character and no ill-formed byte.
TEST(Json, StringOfRandomBytesIsWellFormed) {
  std::mt19937 random(21);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 11, so the empty text and sequences cut short by the end both occur.
    std::string text(random() % 12, '\0');
    for (char &c : text)
      c = static_cast<char>(random() % 256);
    std::string out = json_string(text);
    SCOPED_TRACE(out);
    // Even an empty text gives the two quotes, and the loop below relies on them for its bounds.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.front(), '"');
    EXPECT_EQ(out.back(), '"');
    for (std::size_t i = 1; i + 1 < out.size(); ++i) {
      // Compared as unsigned, since a plain char may be signed and bytes from 0x80 up would then
      // count as less than 0x20.
      auto c = static_cast<unsigned char>(out[i]);
      ASSERT_GE(c, 0x20);
      if (c == '\\') {
        ++i;
        ASSERT_NE(std::strchr("\"\\bfnrtu", out[i]), nullptr);
      } else {
        // A bare quote here would end the JSON string early.
        ASSERT_NE(c, '"');
      }
    }
    // Every byte of the output is well-formed now: encoding it again adds
    // no replacement character.
    auto replacements = [](const std::string &s) {
      std::size_t n = 0;
      for (std::size_t at = s.find("ufffd"); at != std::string::npos;
           at = s.find("ufffd", at + 1))
        ++n;
      return n;
    };
    EXPECT_EQ(replacements(json_string(out)), replacements(out));
  }
}

TEST(Json, WritesNumbersInTheFewestDigitsThatReadBack) {
  const long double kInf = std::numeric_limits<long double>::infinity();
  const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
  // The rows stand on both sides of each change of form: 1e20 is plain and 1e21 has an exponent,
  // 1.5e-7 is plain with six zeros after the point and 1e-8 is not. The double 0.1 widened is a
  // different value from 0.1L and takes 20 digits, where 0.1L takes one. A negative zero keeps its
  // sign, but a NaN or an infinity gives null before any sign is written.
  const struct {
    long double v;
    const char *want;
  } kCases[] = {
      {0.0L, "0"},
      {-0.0L, "-0"},
      {1, "1"},
      {10, "10"},
      {-2.5L, "-2.5"},
      {1500, "1500"},
      {0.125L, "0.125"},
      {1e20L, "100000000000000000000"},
      {1e21L, "1e21"},
      {1.5e-7L, "0.00000015"},
      {1e-8L, "1e-8"},
      {1.0L / 3, "0.33333333333333333334"},
      {2.0L / 3, "0.6666666666666666667"},
      {0.1L, "0.1"},
      {static_cast<long double>(0.1), "0.10000000000000000555"},
      {LDBL_MAX, "1.189731495357231765e4932"},
      {LDBL_TRUE_MIN, "4e-4951"},
      {-LDBL_MIN, "-3.3621031431120935063e-4932"},
      {kInf, "null"},
      {-kInf, "null"},
      {kNaN, "null"},
      {-kNaN, "null"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(json_number(c.v), c.want);
  }
}

// The shortest digits by the literal search, one count after another.
int shortest_digits(long double v) {
  char text[64];
  // Counts upwards, so the first match is the minimum without the assumption about ranges that the
  // writer's binary search makes. The limit of 21 is the same as the writer's.
  for (int digits = 1;; ++digits) {
    std::snprintf(text, sizeof text, "%.*Le", digits - 1, v);
    if (std::strtold(text, nullptr) == v || digits == 21)
      return digits;
  }
}

// Counts the digits that carry the value, whichever form the number has: 0.00000015 gives
// 000000015, then 15, so 2, and 1500 also gives 2. The exponent's digits are left out.
int significant_digits(const std::string &number) {
  std::string digits;
  for (char c : number) {
    if (c == 'e')
      break;
    if (c >= '0' && c <= '9')
      digits += c;
  }
  // For a zero the search finds nothing and returns npos, so the erase empties the string; the
  // return below then counts one digit, as the literal search does.
  digits.erase(0, digits.find_first_not_of('0'));
  while (!digits.empty() && digits.back() == '0')
    digits.pop_back();
  return digits.empty() ? 1 : static_cast<int>(digits.size());
}

TEST(Json, NumbersOfRandomBitsReadBackExactly) {
  std::mt19937_64 random(21);
  for (int round = 0; round < 20000; ++round) {
    long double v;
    // Odd rounds give a value from 2^e up to 2^(e+1), with e from -16000 to 15999, which keeps
    // clear of overflow and of subnormals. Even rounds give quotients such as 12345/8, some of
    // them zero.
    if (round % 2) {
      // Any finite long double: a random mantissa with its integer bit set
      // and a random exponent.
      v = std::ldexp(static_cast<long double>(random() | (1ull << 63)),
                     static_cast<int>(random() % 32000) - 16000 - 63);
    } else {
      // Values that arithmetic on short decimals makes.
      v = static_cast<long double>(random() % 100000) /
          static_cast<long double>(random() % 999 + 1);
    }
    if (random() % 2)
      v = -v;
    std::string text = json_number(v);
    SCOPED_TRACE(text);
    // Checked first and fatally, since a digit count means nothing for text that reads back as
    // another value.
    ASSERT_EQ(std::strtold(text.c_str(), nullptr), v);
    EXPECT_EQ(significant_digits(text), shortest_digits(v));
    // Also rules out a plus sign in the exponent, which printf writes and the writer drops.
    EXPECT_EQ(text.find_first_not_of("-0123456789.e"), std::string::npos);
  }
}

TEST(Json, WritesARecordOfEachOutcome) {
  JsonRecord result;
  result.line = 3;
  result.formula = "b*x+a";
  result.outcome = JsonRecord::RESULT;
  result.value = "7.00";
  result.number = 7;
  // The letter's text goes under the key "answer" for asked letters and "formula" for given ones.
  result.asked = {{'b', "3"}, {'x', "2"}};
  result.given = {{'a', "1"}};
  JsonRecord simplified;
  simplified.line = 1;
  simplified.formula = "x*y+x";
  simplified.outcome = JsonRecord::SIMPLIFIED;
  simplified.simplified = "2+2*y";
  simplified.given = {{'x', "2"}};
  // The outcome is not set here or in the next record, because a JsonRecord starts out as FAILED.
  JsonRecord failed;
  failed.line = 12;
  failed.formula = "2*3x";
  failed.message = "expecting end at position 4 near 'x'";
  failed.position = 4;
  // The position stays 0, which is written as null.
  JsonRecord abandoned;
  abandoned.line = 1;
  abandoned.formula = "x";
  abandoned.message = "cannot read value of variable x";
  const struct {
    // Holds references, so the records must be declared before the table and outlive it.
    const JsonRecord &record;
    const char *want;
  } kCases[] = {
      {result,
       R"({"line":3,"formula":"b*x+a","value":"7.00","number":7,"asked":[{"name":"b","answer":"3"},{"name":"x","answer":"2"}],"given":[{"name":"a","formula":"1"}]})"
       "\n"},
      {simplified,
       R"({"line":1,"formula":"x*y+x","simplified":"2+2*y","asked":[],"given":[{"name":"x","formula":"2"}]})"
       "\n"},
      {failed,
       R"({"line":12,"formula":"2*3x","asked":[],"given":[],"error":{"message":"expecting end at position 4 near 'x'","position":4}})"
       "\n"},
      {abandoned,
       R"({"line":1,"formula":"x","asked":[],"given":[],"error":{"message":"cannot read value of variable x","position":null}})"
       "\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.want);
    std::string out = "kept ";
    append_json_record(out, c.record);
    EXPECT_EQ(out, std::string("kept ") + c.want);
  }
}

} // namespace
} // namespace quorvex
