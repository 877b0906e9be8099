// The shortest literal of a value within the range of one literal.
//
//   1. the texts of the digits nearest to the value and their neighbours,
//      for 1 to 15 significant digits (17 where step 2 is an exponent
//      form), wherever a reader's error can reach the value from them: the
//      shortest that reads back exactly is taken;
//   2. otherwise a text built digit by digit, each fraction digit the
//      largest that keeps the reader's sum at or below the value, which
//      lands on it in at most 21 significant digits for nearly every value
//      of ordinary size, and with an exponent for the others.
#include "shortest_literal.h"

#include "digit_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quorvex {

namespace literal {

namespace {

// Up to this many significant digits, the texts of the digits nearest to
// the value are tried; beyond, the reader's own error spans units of the
// last digit, and the digits are built instead (step 2), which gives a
// literal's own digits back wherever they read back. Built digits of a
// plain decimal need an integer part below 2^53, and the others a mantissa
// times a power of ten, which a shorter text may match by chance: for
// those values the nearest digits are tried up to kChanceDigits.
constexpr int kNearestDigits = 15;
constexpr int kChanceDigits = 17;
// Significant digits of a value that the reader's sum of fraction digits
// keeps: its error is far below one unit of the 15th.
constexpr int kOwnDigits = 15;
// How far from the digits of its text the reader may put a value, in units
// of the value's 19th digit (of which `whole` holds 10^18 to 10^19): each
// fraction digit's term is rounded to double (half a unit in its 53rd bit),
// a power of ten outside 10^0 to 10^22 is rounded by pow (a unit in its
// 53rd bit at most), an integer part beyond 2^53 is rounded to double, and
// each addition and the product round in long double (half a unit in the
// 64th bit, a few of which the constant covers). Digits farther from the
// value cannot read back as it.
struct Reach {
  std::uint64_t plain, point, integer;
};

Reach reach_of(std::uint64_t whole, int exponent) {
  std::uint64_t bit53 = (whole >> 53) + 1; // one unit in the 53rd bit
  std::uint64_t rounding = 32;
  if (exponent < -307 || exponent > 308) {
    // The power of ten is subnormal or beyond double: any digits may do.
    return {whole, whole, whole};
  }
  bool exact_power = exponent >= 0 && exponent <= 22;
  std::uint64_t power = exact_power ? 0 : 2 * bit53;
  // The fraction terms of a plain decimal add up to less than one, so
  // their error is at most 2^-53 in all, which for a value of 10^exponent
  // is bit53 * 10^-exponent of its units.
  std::uint64_t fraction = bit53;
  if (exponent > 0)
    fraction = exponent >= 19 ? 1 : bit53 / power_of_ten(exponent) + 1;
  std::uint64_t integer_part = exponent >= 15 ? bit53 : 0;
  // The integer form's power is 10^(exponent - digits + 1), often
  // negative, so its rounding is always allowed for.
  return {fraction + integer_part + rounding, bit53 + power + rounding,
          2 * bit53 + rounding};
}

// The forms of `d` that read back as v, each read from its text: for
// digits that carried into a new first digit at count 1, whose texts share
// nothing with the digits at hand.
bool read_forms(const Digits &d, long double v, std::uint64_t distance,
                const Reach &reach, Text &out) {
  Exact exact;
  Text t;
  if (d.exponent != 0 && distance <= reach.point)
    exact.point = reads_as(t = point_text(d), v);
  if (distance <= reach.integer && has_integer_form(d))
    exact.integer = reads_as(t = integer_text(d), v);
  if (plain_allowed(d.exponent) && distance <= reach.plain)
    exact.plain = reads_as(t = plain_text(d), v);
  return choose(d, exact, out);
}

// Past count 1, digits that carried are a shorter number with trailing
// zeros, read in every form at the count where its last digit did not
// carry (or, carried into a new first digit, at count 1) and found not to
// read back; only the integer of all `count` digits, zeros kept, is a text
// of its own here: `digits` (or digits / 10, carried into a new first
// digit) times 10^(x - count + 1) (or 10^(x - count + 2)), as the reader
// reads it, an integer of at most 15 digits being exact in double.
bool carried_text(std::uint64_t digits, int count, int x, long double v,
                  std::uint64_t distance, const Reach &reach, Text &out) {
  bool longer = digits >= power_of_ten(count);
  int first = longer ? x + 1 : x;
  if (distance > reach.integer || count > kIntegerDigits || first == count - 1)
    return false;
  std::uint64_t integer = longer ? digits / 10 : digits;
  if (static_cast<double>(integer) * power_of_exponent(first - count + 1) != v)
    return false;
  Digits d = digits_of(digits, count, x);
  Exact exact;
  exact.integer = true;
  exact.zeros = count - d.count;
  return choose(d, exact, out);
}

// Step 1: the shortest text of the digits nearest to v, or of up to
// kNeighbours neighbours on either side, that reads back as v; at each
// count, the nearer digits first. Digits are tried only in the forms whose
// reach (above) spans their distance from v, so that below 16 digits only
// a value whose own digits end there is tried at all.
//
// Everything is counted in units of the 19th digit of v's expansion: at
// each count, v lies `rest` units (and the expansion's fraction) above
// `floor` times one unit of that count. The digits tried differ from the
// first digits of the expansion in the last one only, unless they carry or
// borrow, so the reader's sums of the digits before the last, in the
// layout of each form, are kept from count to count, and each form of each
// digits costs one addition to read.
constexpr int kNeighbours = 2;

bool nearest_text(long double v, const Expansion &e, Text &out,
                  bool thorough = false, long double *prefix = nullptr) {
  const int x = e.exponent;
  Reach reach = reach_of(e.whole, x);
  std::uint64_t widest =
      std::max(reach.plain, std::max(reach.point, reach.integer));
  bool plain = plain_allowed(x);
  int most =
      thorough || !plain || v >= 0x1p53L ? kChanceDigits : kNearestDigits;
  // Most values lie farther from every digits of `most` digits than any
  // reader's error, and so from the digits of every shorter count, which
  // end in zeros there: nothing is tried. (The folded constants of bench/'s
  // formula_file need 19 or 20 digits nearly all.) Each branch divides
  // by a constant, which compiles to a multiplication, where a divisor
  // picked at run time would take a division on every number written.
  std::uint64_t last_unit = most == kNearestDigits
                                ? power_of_ten(19 - kNearestDigits)
                                : power_of_ten(19 - kChanceDigits);
  std::uint64_t last_rest = most == kNearestDigits
                                ? e.whole % power_of_ten(19 - kNearestDigits)
                                : e.whole % power_of_ten(19 - kChanceDigits);
  if (last_rest > widest && last_unit - last_rest > widest)
    return false;
  std::uint64_t floors[20], rests[20], units[20];
  int digit[20];
  std::uint64_t q = e.whole, rest = 0, unit = 1;
  for (int count = 19; count >= 1; --count) {
    floors[count] = q;
    rests[count] = rest;
    units[count] = unit;
    digit[count] = static_cast<int>(q % 10);
    rest += q % 10 * unit;
    q /= 10;
    unit *= 10;
  }
  bool half_up = e.fraction >= 0.5L;
  long double power = power_of_exponent(x);
  // The reader's sums of the first digits: with one digit before the point,
  // and as a plain decimal (the integer part, once it is complete, then the
  // fraction digits). Each is brought up to date only for the counts and
  // forms whose digits are tried.
  long double point_sum = 0, plain_sum = 0;
  int point_summed = 0, plain_summed = 0;
  // The loops run on local copies, which the compiler keeps in registers
  // rather than storing every partial sum through the captured reference.
  auto point_up_to = [&](int count) {
    long double sum = point_sum;
    for (int i = point_summed; i < count; ++i)
      sum = i == 0 ? static_cast<double>(digit[1])
                   : sum + fraction_term(digit[i + 1], i);
    point_sum = sum;
    point_summed = std::max(point_summed, count);
  };
  // The plain sum of the first kOwnDigits digits is where built_plain
  // goes on from, if the search fails.
  long double own_sum = 0;
  bool own_known = false;
  auto plain_up_to = [&](int count) {
    long double sum = plain_sum;
    for (int i = plain_summed; i < count; ++i) {
      if (i - x > 0)
        sum += fraction_term(digit[i + 1], i - x);
      else if (i == x && x < 19)
        sum = static_cast<double>(floors[x + 1]);
      if (i + 1 == kOwnDigits) {
        own_sum = sum;
        own_known = true;
      }
    }
    plain_sum = sum;
    plain_summed = std::max(plain_summed, count);
  };
  for (int count = 1; count <= most; ++count) {
    std::uint64_t r = rests[count], p = units[count];
    // The place of this count's digit in a plain decimal's fraction, or 0
    // in its integer part.
    int place = count - 1 - x > 0 ? count - 1 - x : 0;
    // Beyond kOwnDigits the reader's error spans units of the last digit,
    // and the digits tried are no more than a chance: the nearest and one
    // neighbour on each side, in the one form that the text would take;
    // all of them only near the ends of double's range, where the other
    // texts are products.
    bool chance = count > kOwnDigits && !thorough;
    int tried = chance ? 3 : 2 * kNeighbours + 2;
    // Past the nearest on each side, digits lie a unit of the count or
    // more away: beyond the reach wherever a unit exceeds it.
    if (p > widest)
      tried = std::min(tried, 2);
    if (r <= widest || p - r <= widest) {
      // Below and above v in turn, the nearer first: floor - k lies
      // k * p + rest below, floor + 1 + k lies (k + 1) * p - rest above.
      bool up = 2 * r + half_up >= p;
      for (int k = 0; k < tried; ++k) {
        bool above = (k % 2 == 0) == up;
        auto steps = static_cast<std::uint64_t>(k / 2);
        std::uint64_t distance = above ? (steps + 1) * p - r : steps * p + r;
        if (distance > widest || (!above && steps >= floors[count]))
          continue;
        std::uint64_t digits =
            above ? floors[count] + 1 + steps : floors[count] - steps;
        int last = above ? digit[count] + 1 + static_cast<int>(steps)
                         : digit[count] - static_cast<int>(steps);
        if (last < 0 || last > 9) {
          // Digits that carried share no sums with the others: the nearest
          // ones only, as when 9.9996 rounds to 10, and not where they are
          // only a chance. (Those that borrowed are never the nearest.)
          if (k == 0 && !chance &&
              (count == 1
                   ? read_forms(digits_of(digits, count, x), v, distance, reach,
                                out)
                   : carried_text(digits, count, x, v, distance, reach, out)))
            return true;
          continue;
        }
        // Without a carry the digits keep the exponent x; they are written
        // out only once a form reads back.
        Exact exact;
        if (x != 0 && distance <= reach.point && !(chance && plain)) {
          point_up_to(count - 1);
          long double sum = count == 1
                                ? static_cast<double>(last)
                                : point_sum + fraction_term(last, count - 1);
          exact.point = sum * power == v;
        }
        if (distance <= reach.integer) {
          std::uint64_t stripped = digits;
          int shift = 0;
          for (; stripped % 10 == 0; stripped /= 10)
            ++shift;
          int shown = count - shift;
          if (shown > 1 && shown <= kIntegerDigits && x != shown - 1)
            exact.integer = static_cast<double>(stripped) *
                                power_of_exponent(x - count + 1 + shift) ==
                            v;
          // With its trailing zeros the integer is another text, which the
          // reader scales by another power of ten.
          if (!exact.integer && shift > 0 && count <= kIntegerDigits &&
              x != count - 1 &&
              static_cast<double>(digits) * power_of_exponent(x - count + 1) ==
                  v) {
            exact.integer = true;
            exact.zeros = shift;
          }
        }
        if (plain && distance <= reach.plain) {
          plain_up_to(count - 1);
          if (place > 0)
            exact.plain = plain_sum + fraction_term(last, place) == v;
          else if (x < 19)
            exact.plain =
                static_cast<double>(digits * power_of_ten(x + 1 - count)) == v;
          else
            exact.plain =
                reads_as(out = plain_text(digits_of(digits, count, x)), v);
        }
        if ((exact.point || exact.integer || exact.plain) &&
            choose(digits_of(digits, count, x), exact, out))
          return true;
      }
    }
  }
  // Its integer part is v's own, unless the expansion rounded up into it.
  if (prefix && own_known && x < kOwnDigits - 1 &&
      (x < 0 ? v < 1 : floors[x + 1] == e.integer))
    *prefix = own_sum;
  return false;
}

// Step 2 for a value below 2^53: the integer part, then each fraction digit
// the largest that keeps the reader's sum at or below v, until the sum is
// v or 21 significant digits are written. True when the text reads as v;
// the text is the closest from below in any case.
bool built_plain(long double v, const Expansion &e, Text &out,
                 long double known = NAN) {
  std::uint64_t whole = e.integer;
  long double sum = static_cast<double>(whole);
  Text t;
  int significant = 0;
  if (whole == 0) {
    t.add('0');
  } else {
    char written[20];
    char *end = written + sizeof written;
    char *begin = put_number(end, whole);
    significant = static_cast<int>(end - begin);
    t.add(begin, static_cast<std::size_t>(end - begin));
  }
  t.add('.');
  std::size_t point = t.size;
  int place = 1;
  // The first fraction digits up to the 15th significant one are v's own:
  // the reader's error is far below one unit of them. They are taken from
  // v's expansion as they are, without a search, where the sum they give
  // leaves less than one unit of the last for the digits that follow.
  // Two digits a division, which halves the chain of divisions that the
  // first digits, and so the sums, wait on.
  char expansion[19];
  put_digits(expansion + 19, e.whole, 19);
  int own = kOwnDigits - 1 - e.exponent;
  if (own > 0 && own <= 27) {
    long double prefix = sum;
    int counted = significant;
    for (int p = 1; p <= own; ++p) {
      int index = e.exponent + p;
      int digit = index >= 0 ? expansion[index] - '0' : 0;
      if (std::isnan(known))
        prefix += fraction_term(digit, p);
      t.add(static_cast<char>('0' + digit));
      if (counted > 0 || digit != 0)
        ++counted;
    }
    if (!std::isnan(known))
      prefix = known; // the same sum, which nearest_text has made
    long double rest = v - prefix;
    if (rest >= 0 && rest < 1 / exact_power_of_ten(own)) {
      sum = prefix;
      significant = counted;
      place = own + 1;
    } else {
      t.size = point; // the reader's error was larger: search every digit
    }
  }
  // While the digits found are the expansion's, its next digit is the
  // first guess of the next one; after, a guess in double. The loops
  // settle it either way.
  bool expanding = true;
  for (; place <= kMostPlaces && sum != v; ++place) {
    if (significant >= kMostDigits)
      break;
    int index = e.exponent + place;
    int expected = index < 0 ? 0 : index <= 18 ? expansion[index] - '0' : -1;
    int digit = expected;
    if (!expanding || expected < 0) {
      double guess = static_cast<double>(v - sum) *
                     static_cast<double>(power_of_exponent(place));
      digit = guess >= 9 ? 9 : guess <= 0 ? 0 : static_cast<int>(guess);
    }
    long double next = sum + fraction_term(digit, place);
    while (digit > 0 && next > v)
      next = sum + fraction_term(--digit, place);
    for (long double up;
         digit < 9 && (up = sum + fraction_term(digit + 1, place)) <= v;)
      ++digit, next = up;
    expanding = digit == expected;
    sum = next;
    t.add(static_cast<char>('0' + digit));
    if (significant > 0 || digit != 0)
      ++significant;
  }
  while (t.size > point && t.chars[t.size - 1] == '0')
    --t.size;
  if (t.size == point)
    --t.size; // no fraction digits, no point
  out = t;
  // The sum is the reader's own, digit by digit, so it is what the text
  // reads as.
  return sum == v;
}

// Step 2 with an exponent: a mantissa m whose product with the exponent's
// power of ten rounds to v, its digits built as above. With `exponent` the
// first digit's, m has one digit before the point; with a larger integer
// part, up to 16 digits below 2^53, the fraction digits' terms are so small
// that their rounding leaves no gaps: a first fraction digit whose term
// rounds up (0.8 is 0.8000000000000000444 in double) leaves the values just
// below it to no digits with one integer digit, but to many with sixteen.
bool built_scaled(long double v, int exponent, Text &out) {
  auto power = power_of_exponent(exponent);
  long double mantissa = v / power;
  bool found = false;
  for (int step : {0, 1, -1, 2, -2}) {
    long double m = mantissa;
    for (int i = 0; i < (step < 0 ? -step : step); ++i)
      m = std::nextafter(m, step < 0 ? 0.0L : 0x1p53L);
    if (m < 1 || m >= 0x1p53L || m * power != v)
      continue;
    Text t;
    bool exact = built_plain(m, expand(m), t);
    if (!found || exact) {
      t.add_exponent(exponent);
      out = t;
      found = true;
    }
    if (exact)
      return true;
  }
  if (!found) {
    Text t;
    built_plain(mantissa, expand(mantissa), t);
    t.add_exponent(exponent);
    out = t;
  }
  return false;
}

// The integer digits of such a wide mantissa: sixteen stay below 2^53 up
// to 9007 * 10^12, fifteen above.
constexpr int kWideMantissa = 15;

// An integer below 2^53 reads back exactly from its own digits, as a
// plain integer and, when its trailing zeros number 1 to 22, as those
// digits times the exact power of ten; no fewer digits can come near it
// (the reader errs by far less than one unit of its 15th digit). So its
// numeral needs no search; every other value takes the general steps, as
// the folded constants of bench/'s formula_file do.
bool whole_number_text(long double v, std::uint64_t whole, Text &out) {
  int zeros = 0;
  while (whole % 10 == 0) {
    whole /= 10;
    ++zeros;
  }
  Digits d{};
  char written[20];
  char *end = written + sizeof written;
  char *begin = put_number(end, whole);
  int n = static_cast<int>(end - begin);
  std::memcpy(d.chars, begin, static_cast<std::size_t>(n));
  d.count = n;
  d.exponent = n - 1 + zeros;
  Exact exact;
  exact.plain = plain_allowed(d.exponent);
  exact.integer = has_integer_form(d) && zeros <= 22;
  // Without trailing zeros no exponent form is shorter than the integer.
  if (d.exponent != 0 && (zeros > 0 || !exact.plain)) {
    long double sum = d.chars[0] - '0';
    for (int i = 1; i < n; ++i)
      sum += fraction_term(d.chars[i] - '0', i);
    exact.point = sum * power_of_exponent(d.exponent) == v;
  }
  return choose(d, exact, out);
}

} // namespace

// Steps 1 and 2 for a positive value within the range of one literal.
bool literal_text(long double v, Bits b, Text &out) {
  WholePart whole = whole_part(b);
  if (v < 0x1p53L && whole.exact)
    return whole_number_text(v, whole.whole, out);
  Expansion e = expand(v, b);
  long double prefix = NAN;
  if (nearest_text(v, e, out, false, &prefix))
    return true;
  if (v < 0x1p53L && e.exponent >= kPlainLow) {
    if (built_plain(v, e, out, prefix))
      return true;
  } else if (built_scaled(v, e.exponent, out)) {
    return true;
  }
  // The values in the gaps that one integer digit leaves (above).
  Text wide;
  for (int digits : {kWideMantissa, kWideMantissa - 1})
    if (built_scaled(v, e.exponent - digits, wide)) {
      out = wide;
      return true;
    }
  return false;
}

bool nearest_literal(long double v, Bits b, Text &out) {
  return nearest_text(v, expand(v, b), out, true);
}

} // namespace literal

} // namespace quorvex
