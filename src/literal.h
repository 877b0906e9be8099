// A literal's text and what quorvex's number reader reads it as: the
// reader's own arithmetic, a value's bits and decimal expansion, and the
// forms that a literal's digits take. The number writer (numeral.h) is
// built on it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvex {

/// Returns what the number reader makes of a literal of the form
/// digits [ '.' digits ] [ 'E' [ '-' ] digits ], by the reader's own
/// arithmetic; the writer's model of it, which the tests hold against the
/// parser itself.
long double literal_value(const char *text);

namespace literal {

// Significant digits of a literal at most: 21 tell every long double from
// its neighbours.
constexpr int kMostDigits = 21;
// A plain decimal is written for values from 10^kPlainLow to below
// 10^(kPlainHigh + 1): at most seven zeros after the point, and integers
// of up to 25 digits.
constexpr int kPlainLow = -8;
constexpr int kPlainHigh = 24;
// Fraction places that the reader's scale is kept for; no text of the
// writer has more.
constexpr int kMostPlaces = 40;
// Room for the longest text of one literal: 21 digits and a point with
// seven zeros and "0." in front, or 25 digits of an integer, or an
// exponent.
constexpr std::size_t kTextSize = 40;

// A literal's text, short enough to live on the stack.
struct Text {
  char chars[kTextSize + 1];
  std::size_t size = 0;

  void add(char c) { chars[size++] = c; }
  void add(const char *s, std::size_t n) {
    std::memcpy(chars + size, s, n);
    size += n;
  }
  void add_zeros(int n) {
    for (int i = 0; i < n; ++i)
      add('0');
  }
  void add_exponent(int e) {
    add('E');
    if (e < 0)
      add('-');
    char digits[8];
    int n = 0;
    for (unsigned u = static_cast<unsigned>(e < 0 ? -e : e); u || n == 0;
         u /= 10)
      digits[n++] = static_cast<char>('0' + u % 10);
    while (n > 0)
      add(digits[--n]);
  }
  const char *c_str() {
    chars[size] = '\0';
    return chars;
  }
};

// What the reader adds for the fraction digit `digit` at `place`: the
// digit over pow(10, place), divided in double. The table is made before
// main runs, so that a lookup is a load that the sums around it keep in
// registers.
struct FractionTerms {
  double at[kMostPlaces + 1][10];
  FractionTerms() {
    for (int p = 0; p <= kMostPlaces; ++p)
      for (int d = 0; d < 10; ++d)
        at[p][d] = static_cast<double>(d) / std::pow(10.0, p);
  }
};
extern const FractionTerms kFractionTerms;

inline double fraction_term(int digit, int place) {
  if (place > kMostPlaces)
    return static_cast<double>(digit) / std::pow(10.0, place);
  return kFractionTerms.at[place][digit];
}

// The integers below 1000 in double, from which the reader loads an integer
// part that small: a conversion goes through a store and a load that waits
// for it.
struct SmallIntegers {
  double at[1000];
  constexpr SmallIntegers() : at() {
    for (int i = 0; i < 1000; ++i)
      at[i] = i;
  }
};
inline constexpr SmallIntegers kSmallIntegers;

// Powers of ten, each exact in T up to N - 1.
template <typename T, int N> struct PowersOfTen {
  T at[N];
  constexpr PowersOfTen() : at() {
    at[0] = 1;
    for (int i = 1; i < N; ++i)
      at[i] = at[i - 1] * 10;
  }
};

// Powers of ten that long double holds exactly.
inline long double exact_power_of_ten(int k) {
  static constexpr PowersOfTen<long double, 28> kPowers;
  return kPowers.at[k];
}

inline constexpr PowersOfTen<std::uint64_t, 20> kPowersOfTen;

constexpr std::uint64_t power_of_ten(int k) { return kPowersOfTen.at[k]; }

// The power of ten that an exponent `k` of a literal scales by, as the
// reader computes it, kept for the exponents that literals use.
inline long double power_of_exponent(int k) {
  constexpr int kKept = 400;
  static double powers[2 * kKept + 1];
  if (k < -kKept || k > kKept)
    return static_cast<long double>(std::pow(10.0, k));
  double &p = powers[k + kKept];
  if (p == 0)
    p = std::pow(10.0, k);
  return static_cast<long double>(p);
}

// v * 10^k to within a few units in the last place, with no overflow on
// the way for any finite v and any k that brings it near 10^18.
long double scaled(long double v, int k);

// The decimal digits of a positive finite value: v is about
// (whole + fraction) * 10^(exponent - 18), with 10^18 <= whole < 10^19.
// `integer` is v's integer part where v is below 2^64.
struct Expansion {
  std::uint64_t whole;
  long double fraction;
  int exponent;
  std::uint64_t integer;
};

// The significand and the biased exponent of a long double, without its
// sign. Each value's bits are read once and handed on: reading them back
// from the store of an 80-bit value costs more than the loads themselves.
struct Bits {
  std::uint64_t significand;
  int biased;
};

inline Bits bits_of(long double v) {
  unsigned char bytes[10];
  std::memcpy(bytes, &v, sizeof bytes);
  Bits b;
  std::memcpy(&b.significand, bytes, sizeof b.significand);
  b.biased = (bytes[9] & 0x7f) << 8 | bytes[8];
  return b;
}

// The binary exponent of a positive finite value, as frexp gives it, read
// from its bits rather than through a call of the C library.
int binary_exponent(long double v, Bits b);

// The integer part of a value from 0 to below 2^64, from its bits, and
// whether the value is that integer. The processor converts a long double
// to an integer only after switching its rounding mode and back, which
// costs more than a digit's search.
struct WholePart {
  std::uint64_t whole;
  bool exact;
};

inline WholePart whole_part(Bits b) {
  int shift = 16383 + 63 - b.biased;
  if (shift <= 0)
    return {b.significand, true};
  if (shift >= 64)
    return {0, b.significand == 0};
  return {b.significand >> shift,
          (b.significand & ((std::uint64_t{1} << shift) - 1)) == 0};
}

// The expansion of a positive finite value, from its bits.
Expansion expand(long double v, Bits b);
Expansion expand(long double v);

// Significant digits as characters, without trailing zeros, and the
// decimal exponent of the first.
struct Digits {
  char chars[kMostDigits + 2];
  int count;
  int exponent;
};

// The digits `q` of `count` digits at `exponent` (of their first digit);
// q may have carried to count + 1 digits or lost one to a borrow.
Digits digits_of(std::uint64_t q, int count, int exponent);

inline bool plain_allowed(int exponent) {
  return exponent >= kPlainLow && exponent <= kPlainHigh;
}

// The texts of digits: plain (1500, 3.14159, 0.000125), with one digit
// before the point and an exponent (1.5E-5), and as an integer with an
// exponent (12E5), which keeps `zeros` of the trailing zeros that their
// count had (220E-273 is another value than 22E-272).
Text plain_text(const Digits &d);
Text point_text(const Digits &d);
Text integer_text(const Digits &d, int zeros = 0);

// Whether the reader reads `t` as v.
bool reads_as(Text &t, long double v);

// Which forms of the digits `d` read back as the value, and the best of
// them: the plain decimal unless an exponent form is shorter; with an
// exponent, one digit before the point unless only the integer digits
// read back.
struct Exact {
  bool point = false, integer = false, plain = false;
  int zeros = 0; // trailing zeros that the integer form keeps
};

bool choose(const Digits &d, Exact exact, Text &out);

// An integer of more digits than a double holds reads as a shorter one, so
// the integer form is kept to 15 digits.
constexpr int kIntegerDigits = 15;

inline bool has_integer_form(const Digits &d) {
  return d.count > 1 && d.count <= kIntegerDigits && d.exponent != d.count - 1;
}

} // namespace literal

} // namespace quorvex
