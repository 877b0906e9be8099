// A literal's text and what the number reader reads it as.
#include "literal.h"

#include "digit_pairs.h"

namespace quorvex {

namespace literal {

// The table is made before main runs, so that a lookup is a load that the
// sums around it keep in registers.
const FractionTerms kFractionTerms;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

long double scaled(long double v, int k) {
  if (k >= 0 && k <= 27)
    return v * exact_power_of_ten(k);
  if (k < 0 && k >= -27)
    return v / exact_power_of_ten(-k);
  int half = k / 2;
  return v * std::pow(10.0L, static_cast<long double>(half)) *
         std::pow(10.0L, static_cast<long double>(k - half));
}

int binary_exponent(long double v, Bits b) {
  if (b.biased != 0)
    return b.biased - 16382;
  int e = 0;
  std::frexp(v, &e); // a subnormal
  return e;
}

Expansion expand(long double v, Bits b) {
  // floor((binary exponent - 1) * log10(2)), or one less: 1262611 / 2^22
  // is a little below log10(2); the scale below settles it.
  std::int64_t estimate =
      static_cast<std::int64_t>(binary_exponent(v, b) - 1) * 1262611;
  int exponent = static_cast<int>(
      estimate >= 0 ? estimate >> 22 : -((-estimate + (1 << 22) - 1) >> 22));
  long double w = scaled(v, 18 - exponent);
  if (w < 1e18L) {
    --exponent;
    w = scaled(v, 18 - exponent);
  } else if (w >= 1e19L) {
    ++exponent;
    w = scaled(v, 18 - exponent);
  }
  // A scale a unit off at the boundary is clamped: the neighbours that
  // are tried cover the difference.
  if (w < 1e18L)
    w = 1e18L;
  if (w >= 1e19L)
    w = 1e19L - 1;
  std::uint64_t whole = whole_part(bits_of(w)).whole;
  return {whole, w - static_cast<long double>(whole), exponent,
          whole_part(b).whole};
}

Expansion expand(long double v) { return expand(v, bits_of(v)); }

Digits digits_of(std::uint64_t q, int count, int exponent) {
  if (q >= power_of_ten(count))
    ++exponent;
  else if (q < power_of_ten(count - 1))
    --exponent;
  while (q % 10 == 0)
    q /= 10;
  Digits d{};
  char written[20];
  char *end = written + sizeof written;
  char *begin = put_number(end, q);
  d.count = static_cast<int>(end - begin);
  std::memcpy(d.chars, begin, static_cast<std::size_t>(d.count));
  d.exponent = exponent;
  return d;
}

// 1500, 3.14159, 0.000125
Text plain_text(const Digits &d) {
  Text t;
  if (d.exponent >= d.count - 1) {
    t.add(d.chars, static_cast<std::size_t>(d.count));
    t.add_zeros(d.exponent - d.count + 1);
  } else if (d.exponent >= 0) {
    auto units = static_cast<std::size_t>(d.exponent + 1);
    t.add(d.chars, units);
    t.add('.');
    t.add(d.chars + units, static_cast<std::size_t>(d.count) - units);
  } else {
    t.add("0.", 2);
    t.add_zeros(-d.exponent - 1);
    t.add(d.chars, static_cast<std::size_t>(d.count));
  }
  return t;
}

// 1.5E-5: one digit before the point.
Text point_text(const Digits &d) {
  Text t;
  t.add(d.chars[0]);
  if (d.count > 1) {
    t.add('.');
    t.add(d.chars + 1, static_cast<std::size_t>(d.count) - 1);
  }
  t.add_exponent(d.exponent);
  return t;
}

// 12E5: the digits as an integer, with `zeros` of the trailing zeros that
// their count had (220E-273 is another value than 22E-272).
Text integer_text(const Digits &d, int zeros) {
  Text t;
  t.add(d.chars, static_cast<std::size_t>(d.count));
  t.add_zeros(zeros);
  t.add_exponent(d.exponent - d.count - zeros + 1);
  return t;
}

bool reads_as(Text &t, long double v) { return literal_value(t.c_str()) == v; }

bool choose(const Digits &d, Exact exact, Text &out) {
  bool found = false;
  if (exact.point) {
    out = point_text(d);
    found = true;
  } else if (exact.integer) {
    out = integer_text(d, exact.zeros);
    found = true;
  }
  if (exact.plain) {
    Text plain = plain_text(d);
    if (!found || plain.size <= out.size) {
      out = plain;
      found = true;
    }
  }
  return found;
}

} // namespace literal

long double literal_value(const char *p) {
  using literal::fraction_term;
  using literal::is_digit;
  long double whole = 0;
  for (; is_digit(*p); ++p)
    whole = whole * 10 + (*p - '0');
  long double value = static_cast<double>(whole);
  if (*p == '.' || *p == ',') {
    ++p;
    for (int place = 1; is_digit(*p); ++p, ++place)
      value += fraction_term(*p - '0', place);
  }
  if (*p == 'E') {
    ++p;
    bool negative = *p == '-';
    if (negative)
      ++p;
    long double exponent = 0;
    for (; is_digit(*p); ++p)
      exponent = exponent * 10 + (*p - '0');
    long double e = static_cast<double>(exponent);
    if (negative)
      e = -1.0L * e;
    value *= static_cast<long double>(std::pow(10.0, static_cast<double>(e)));
  }
  return value;
}

} // namespace quorvex
