// The number rules of the parser, N and Z, with the cursors that they and
// the letter rules read through; grammar.cpp alone includes it.
#pragma once

#include "grammar_rules.h"
#include "literal.h"
#include "node.h"
#include "tokenizer.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace quorvex::grammar {

namespace {

// The two cursors that the number and letter rules read through: the
// tokenizer, which counts positions as it goes, for the reference parser,
// and a bare pointer, for the product's, which counts the position of a
// diagnostic only when there is one to print. The bare pointer skips the
// spaces after each character it moves past, or with `kSpaces` false, for
// a text that holds none, does not look for them: most lines of a file
// hold none, and the test after every character was a tenth of the
// parser's work.
struct Counting {
  Tokenizer *t;
  char peek() const { return *t->current_token; }
  void next() { next_token(t); }
};

template <bool kSpaces> struct Bare {
  const char *at;
  char peek() const { return *at; }
  // Moves past the character read and the spaces after it, as next_token
  // does; a NUL is no space, so the text's end stops it.
  void next() {
    ++at;
    if constexpr (kSpaces)
      while (*at == ' ')
        ++at;
  }
};

// The digits of Z, one or more, are read as their value in long double,
// rounded to double: the integer part of a literal carries double
// precision only. Up to 19 digits that value is exact and below 2^64, so
// they are gathered in a uint64, which is rounded once and gives the same
// double; past 19 digits, where long double rounds, the digits go on in
// long double from that exact value. reference.h keeps the reading digit
// by digit in long double, which the tests hold this against. The integer
// arithmetic takes the processor's slow extended multiply and add, and
// the trip of each digit through memory, off the way of every character.
constexpr int kExactDigits = 19; // 10^19 - 1 < 2^64

// The first kExactDigits digits at most, as an integer.
template <typename Cursor> inline std::uint64_t exact_digits(Cursor &c) {
  std::uint64_t exact = 0;
  for (int count = 0; count < kExactDigits && is_digit(c.peek());
       ++count, c.next())
    exact = exact * 10 + static_cast<std::uint64_t>(c.peek() - '0');
  return exact;
}

// The value of the digits that follow those of `exact`, one or more,
// rounded to double.
template <typename Cursor>
[[gnu::noinline]] double more_digits(Cursor &c, std::uint64_t exact) {
  long double number = static_cast<long double>(exact);
  for (; is_digit(c.peek()); c.next())
    number = number * 10 + (c.peek() - '0');
  return static_cast<double>(number);
}

// The value of the digits of Z, one or more, as the rules above read it.
template <typename Cursor> inline double digits_value(Cursor &c) {
  std::uint64_t exact = exact_digits(c);
  if (is_digit(c.peek()))
    return more_digits(c, exact);
  return static_cast<double>(exact);
}

// Z -> digit { digit }
template <typename Cursor> inline Node *Z(Cursor &c) {
  if (!is_digit(c.peek()))
    return nullptr;
  return new_number_node(digits_value(c));
}

// pow(10, digits) in double for the places that literals use, computed
// before the program starts, so that a fraction digit costs a lookup.
constexpr int kPlaces = 340;
const std::array<double, kPlaces> places = [] {
  std::array<double, kPlaces> p{};
  for (int d = 1; d < kPlaces; ++d)
    p[static_cast<std::size_t>(d)] = std::pow(10.0, d);
  return p;
}();

double place_value(int digits) {
  if (digits <= 0 || digits >= kPlaces)
    return std::pow(10.0, digits);
  return places[static_cast<std::size_t>(digits)];
}

// A number node of the value `nr`, stored once.
inline Node *number_of(long double nr) {
  Node *number = new_number_node(0);
  number->data.value = nr;
  return number;
}

// The number whose fraction goes on past the places of the reader's
// table of terms (literal.h) at `place`, `nr` the sum so far. Out of
// line, so that the loop over the first places calls nothing: a call
// there would keep the sum in memory at every digit.
template <typename Cursor>
[[gnu::noinline]] Node *long_fraction(Cursor &c, long double nr, int place) {
  for (; is_digit(c.peek()); ++place, c.next())
    nr += static_cast<double>(c.peek() - '0') / place_value(place);
  return number_of(nr);
}

template <typename Cursor> inline Node *fraction_after(Cursor &c, double whole);

// N -> Z [ ('.' | ',') { digit } ]
// The value is stored in the record once, when it is complete, rather
// than with the integer part first and then loaded back for the fraction.
// Out of line, as long_fraction is, so that its loop over the first
// fraction places calls nothing and keeps the sum in a register.
template <typename Cursor> [[gnu::noinline]] Node *N(Cursor &c) {
  if (!is_digit(c.peek()))
    return nullptr;
  return fraction_after(c, digits_value(c));
}

// The rest of N once the integer part `whole` is read.
template <typename Cursor>
inline Node *fraction_after(Cursor &c, double whole) {
  if (c.peek() != '.' && c.peek() != ',')
    return new_number_node(whole);
  c.next();
  // Each fraction digit is scaled in double and added in long double; the
  // first places take their terms from the reader's table.
  long double nr = whole;
  const double *terms = literal::kFractionTerms.at[1];
  int place = 1;
  while (is_digit(c.peek()) && place <= literal::kMostPlaces) {
    nr += terms[c.peek() - '0'];
    terms += 10;
    ++place;
    c.next();
  }
  if (is_digit(c.peek()))
    return long_fraction(c, nr, place);
  return number_of(nr);
}

// What the number rule read, and where the text goes on: a pair, which
// comes back in two registers where a cursor would go through memory.
struct Read {
  Node *node;
  const char *at;
};

// The rule `Rule`, N or Z, read again on a cursor from `at`, for the ways
// of the readers below that need a call.
template <Node *(*Rule)(Bare<false> &)>
[[gnu::noinline, gnu::cold]] Read by_cursor(const char *at) {
  Bare<false> c{at};
  Node *number = Rule(c);
  return {number, c.at};
}

// The first kExactDigits digits of Z at `p` at most, as an integer, and
// `p` past them; false when more digits follow.
inline bool exact_digits_at(const char *&p, std::uint64_t &exact) {
  const char *first = p;
  exact = 0;
  for (; is_digit(*p) && p - first < kExactDigits; ++p)
    exact = exact * 10 + static_cast<std::uint64_t>(*p - '0');
  return !is_digit(*p);
}

// The value of the digits of `exact`, as digits_value gives it. An integer
// below 1000 reaches the x87 unit by a load from a table rather than by
// the conversion, which goes through a store and a load that waits for it.
inline long double exact_value(std::uint64_t exact) {
  if (exact < 1000)
    return literal::kSmallIntegers.at[exact];
  return static_cast<double>(exact);
}

// N, or with `kFraction` false Z, of a literal of more than kExactDigits
// digits, `exact` the first of them and `p` at the next.
template <bool kFraction>
[[gnu::noinline, gnu::cold]] Read long_number(const char *p,
                                              std::uint64_t exact) {
  Bare<false> c{p};
  double whole = more_digits(c, exact);
  Node *number = kFraction ? fraction_after(c, whole) : new_number_node(whole);
  return {number, c.at};
}

// N, or with `kFraction` false Z, at a digit of a text without spaces,
// which is most lines of a file (Z is an exponent or a letter's power):
// the same reading, on a bare pointer that stays in a register and comes
// back in one. A call on any path would make the function save registers
// on every path, so each way that needs one goes to another function: a
// literal of more than 19 digits to long_number, which goes on from
// there, and one with more fraction digits than the reader's table of
// terms holds (such as 1.00000000000000000000000000000000000000001) or a
// new slab of records to by_cursor, which reads the literal again. Its
// loops are written on the pointer rather than through exact_digits and
// fraction_after on a cursor, which counted digits and places beside the
// pointer and took a tenth more instructions here.
template <bool kFraction> [[gnu::noinline]] Read by_pointer(const char *at) {
  constexpr auto again = kFraction ? N<Bare<false>> : Z<Bare<false>>;
  const char *p = at;
  std::uint64_t exact;
  if (!exact_digits_at(p, exact))
    return long_number<kFraction>(p, exact);
  long double nr = exact_value(exact);
  if (kFraction && (*p == '.' || *p == ',')) {
    ++p;
    const double *terms = literal::kFractionTerms.at[1];
    const char *first = p;
    for (; is_digit(*p) && p - first < literal::kMostPlaces; ++p, terms += 10)
      nr += terms[*p - '0'];
    if (is_digit(*p))
      return by_cursor<again>(at);
  }
  Node *number = new_number_node_if_ready(nr);
  if (!number)
    return by_cursor<again>(at);
  return {number, p};
}

// N and Z on the parser's bare cursor: overloads, which Num and Var take
// before the templates (by_cursor falls back on the templates), so that
// the parser's cursor passes to no call by its address and stays in a
// register.
template <bool kFraction> inline Node *at_pointer(Bare<false> &c) {
  if (!is_digit(c.peek()))
    return nullptr;
  Read r = by_pointer<kFraction>(c.at);
  c.at = r.at;
  return r.node;
}
inline Node *N(Bare<false> &c) { return at_pointer<true>(c); }
inline Node *Z(Bare<false> &c) { return at_pointer<false>(c); }

} // namespace

} // namespace quorvex::grammar
