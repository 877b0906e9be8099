// The text of a number that the number reader reads back exactly.
//
// The reader is not a correctly rounding one: a literal's integer part
// passes through double, each fraction digit is scaled in double and added
// in long double, and an exponent multiplies by a power of ten that double
// pow computes. So the digits nearest to a value often read as another
// value, and many values that arithmetic makes are read from no short text.
// The writer therefore computes, with the reader's own arithmetic
// (literal.h), what each text it considers reads as:
//
//   1. and 2. the shortest text of the digits nearest to the value, or
//      else of digits built one by one, that reads back exactly
//      (shortest_literal.h);
//   3. otherwise the value is moved to what the text of step 2 reads as,
//      and that value's own text is taken.
//
// A value beyond the range of one literal (whose power of ten double pow
// cannot hold) is written as a value in range divided by 1E-323 (which
// the reader reads as 2^-1073, a subnormal double) or by 2^1023, as often
// as it takes, which is exact, so that the quotient rounds once, as the
// reader's does. No shorter text scales by more: every operand of a
// formula is read in double or as a literal from a double's digits, and
// only the four operations of long double go beyond double's range, so a
// value of 2^16000 takes at least 15 operands. It is a quotient rather
// than a product so that it does not merge into a product around it when
// it is read back: x*(w*2^1023) would be the chain x*w*2^1023, whose
// order reduction changes, while x*(w/2^1023) keeps its quotient in place.
#include "numeral.h"

#include "literal.h"
#include "shortest_literal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quorvex {

namespace {

using namespace literal;

// Values from 2^-kLiteralRange to 2^kLiteralRange are written as one
// literal, which leaves room in double pow's range, and values beyond as
// one divided by kUp (2^-kUpStep) or by kDown (2^kDownStep) as often as
// it takes: the largest scales that a text of seven characters gives
// exactly.
constexpr int kLiteralRange = 1000;
constexpr int kUpStep = 1073;
constexpr char kUp[] = "/1E-323";
constexpr int kDownStep = 1023;
constexpr char kDown[] = "/2^1023";
// Near the ends of double's range a literal's power of ten is subnormal or
// huge, but a short literal may still read back exactly (1E-320): up to
// these binary exponents the nearest digits are tried before a product.
constexpr int kEdgeLow = -1080;
constexpr int kEdgeHigh = 1030;
// Only this program's one thread writes numbers, so a cache of the last
// numerals serves the same value written twice, as when a simplified text
// is read back and written again. It is small enough to stay in the
// nearest caches of the processor: the numbers of one formula at a time.
// It is made before main runs, so that a lookup tests no guard.
constexpr std::size_t kCached = 256;
struct Cached {
  std::uint64_t significand = 0;
  std::uint16_t top = 0; // the sign and the biased exponent
  bool used = false;
  Numeral numeral;
};
Cached cache[kCached];

// A numeral while it is made: the text of its literal stays on the stack,
// and the divisors kUp or kDown that follow it are only counted.
struct Written {
  Text text;
  long double value;
  int factors;
};

Written magnitude(long double v, Bits b, int depth);

// A positive value beyond the range of one literal: a value w in range
// times 2^kUpStep `factors` times (or 2^-kDownStep, -factors times), which
// the text writes as w divided by kUp as often (or by kDown); the fewest
// factors that bring w into range.
Written spread(long double v, int binary, int depth) {
  int factors = binary > 0 ? (binary - kLiteralRange + kUpStep - 1) / kUpStep
                           : -((-kLiteralRange - binary) / kDownStep + 1);
  int shift = factors > 0 ? kUpStep * factors : kDownStep * factors;
  long double w = std::ldexp(v, -shift);
  // The depth goes on, so that no arithmetic that differs from long
  // double's (as a memory checker's, in 64 bits) can move a value out of
  // range and back without end.
  Bits b = bits_of(w);
  int inner = binary_exponent(w, b);
  if (inner > kLiteralRange || inner <= -kLiteralRange) {
    Written odd; // only where ldexp is not exact: no text to spread
    odd.text.add("0", 1);
    odd.value = 0;
    odd.factors = 0;
    return odd;
  }
  Written n = magnitude(w, b, depth);
  // Each partial quotient is exact, so the reader's quotient rounds once,
  // as this product does.
  n.value = std::ldexp(n.value, shift);
  n.factors = factors;
  return n;
}

Written magnitude(long double v, Bits b, int depth) {
  int binary = binary_exponent(v, b);
  Written n;
  n.value = v;
  n.factors = 0;
  if (binary > kLiteralRange || binary <= -kLiteralRange) {
    if (binary <= kEdgeHigh && binary > kEdgeLow &&
        nearest_literal(v, b, n.text))
      return n;
    n = spread(v, binary, depth);
    if (n.value != v && depth < 2 && std::isfinite(n.value) && n.value != 0) {
      // The moved value must be written by the same text.
      Written again = magnitude(n.value, bits_of(n.value), depth + 1);
      if (again.value == n.value)
        return again;
    }
    return n;
  }
  if (literal_text(v, b, n.text))
    return n;
  // Step 3: no text tried reaches v; the closest one tried from below
  // stands for it, and the value it reads as is written instead.
  n.value = literal_value(n.text.c_str());
  if (depth < 2 && std::isfinite(n.value) && n.value != 0) {
    Written again = magnitude(n.value, bits_of(n.value), depth + 1);
    if (again.value == n.value)
      return again;
  }
  return n;
}

const Numeral kNaNText{"0/0", std::numeric_limits<long double>::quiet_NaN(),
                       true};

// The numeral of v, made in `slot`, whose key its bits then are. Apart from
// the lookup, so that a value found there costs no more than the lookup.
[[gnu::noinline]] const Numeral &made(const AlignedValue &v, Cached &slot,
                                      std::uint64_t significand,
                                      std::uint16_t top) {
  if (std::isnan(v))
    return kNaNText; // not kept, so that no NaN's bits need comparing
  Numeral &n = slot.numeral;
  Bits bits{significand, top & 0x7fff}; // those of |v|
  if (std::isinf(v)) {
    n = {v > 0 ? "1/0" : "-1/0", v, true};
  } else if (v == 0) {
    n = {std::signbit(v) ? "-0" : "0", v, false};
  } else if (WholePart whole = whole_part(bits);
             std::fabs(v) < 0x1p53L && whole.exact && whole.whole % 10 != 0) {
    // What whole_number_text writes for an integer without trailing zeros:
    // its digits, which no exponent form undercuts.
    char digits[24];
    char *begin = digits;
    if (v < 0)
      *begin++ = '-';
    auto end = std::to_chars(begin, digits + sizeof digits, whole.whole);
    n.text.assign(digits, end.ptr);
    n.value = v;
    n.compound = false;
  } else {
    Written w = magnitude(std::fabs(v), bits, 0);
    n.text.clear();
    if (v < 0)
      n.text += '-';
    n.text.append(w.text.chars, w.text.size);
    for (int i = 0; i < (w.factors < 0 ? -w.factors : w.factors); ++i)
      n.text += w.factors > 0 ? kUp : kDown;
    n.value = v < 0 ? -w.value : w.value;
    n.compound = w.factors != 0;
  }
  slot.significand = significand;
  slot.top = top;
  slot.used = true;
  return n;
}

} // namespace

const Numeral &numeral_in_place(const AlignedValue &v) {
  // The bits are read where the value is kept, not from a copy that the
  // call has just stored.
  std::uint64_t significand;
  std::uint16_t top;
  std::memcpy(&significand, &v, sizeof significand);
  std::memcpy(&top, reinterpret_cast<const unsigned char *>(&v) + 8,
              sizeof top);
  Cached &slot = cache[(significand ^ significand >> 29 ^ top) % kCached];
  if (slot.used && slot.significand == significand && slot.top == top)
    return slot.numeral;
  return made(v, slot, significand, top);
}

Numeral numeral(long double v) { return numeral_in_place(v); }

} // namespace quorvex
