// The parser: the number and letter rules, the diagnostics, and the one
// loop that parses the rules which nest (T, S, P, O, K; grammar.h lists
// them) by operator precedence on an explicit stack, which parse_loop.h
// holds with the loop's table.
#include "grammar.h"

#include "grammar_rules.h"
#include "literal.h"
#include "ops.h"
#include "parse_loop.h"
#include "tokenizer.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quorvex {

namespace grammar {

Node *binary(char op, Node *left, Node *right) {
  return set_childs(new_coded_operator_node(atoo(op)), left, right);
}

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

[[gnu::noinline, gnu::cold]] Read N_by_cursor(const char *at) {
  Bare<false> c{at};
  Node *number = N<Bare<false>>(c);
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

// N of a literal of more than kExactDigits digits, `exact` the first of
// them and `p` at the next.
[[gnu::noinline, gnu::cold]] Read N_long(const char *p, std::uint64_t exact) {
  Bare<false> c{p};
  Node *number = fraction_after(c, more_digits(c, exact));
  return {number, c.at};
}

// N at a digit of a text without spaces, which is most lines of a file: the
// same reading, on a bare pointer that stays in a register and comes back
// in one. A call on any path would make the function save registers on
// every path, so each way that needs one goes to another function: a
// literal of more than 19 digits to N_long, which goes on from there, and
// one with more fraction digits than the reader's table of terms holds
// (such as 1.00000000000000000000000000000000000000001) or a new slab of
// records to N_by_cursor, which reads the literal again.
[[gnu::noinline]] Read N_by_pointer(const char *at) {
  const char *p = at;
  std::uint64_t exact;
  if (!exact_digits_at(p, exact))
    return N_long(p, exact);
  long double nr = exact_value(exact);
  if (*p == '.' || *p == ',') {
    ++p;
    const double *terms = literal::kFractionTerms.at[1];
    const char *first = p;
    for (; is_digit(*p) && p - first < literal::kMostPlaces; ++p, terms += 10)
      nr += terms[*p - '0'];
    if (is_digit(*p))
      return N_by_cursor(at);
  }
  Node *number = new_number_node_if_ready(nr);
  if (!number)
    return N_by_cursor(at);
  return {number, p};
}

[[gnu::noinline, gnu::cold]] Read Z_by_cursor(const char *at) {
  Bare<false> c{at};
  Node *number = Z<Bare<false>>(c);
  return {number, c.at};
}

// Z of more than kExactDigits digits, `exact` the first of them and `p` at
// the next.
[[gnu::noinline, gnu::cold]] Read Z_long(const char *p, std::uint64_t exact) {
  Bare<false> c{p};
  Node *number = new_number_node(more_digits(c, exact));
  return {number, c.at};
}

// Z at a digit of a text without spaces, an exponent or a letter's power,
// as N_by_pointer reads an integer part.
[[gnu::noinline]] Read Z_by_pointer(const char *at) {
  const char *p = at;
  std::uint64_t exact;
  if (!exact_digits_at(p, exact))
    return Z_long(p, exact);
  Node *number = new_number_node_if_ready(exact_value(exact));
  if (!number)
    return Z_by_cursor(at);
  return {number, p};
}

// Overloads, which Num and Var take before the templates; N_by_cursor and
// Z_by_cursor fall back on the templates. The parser's cursor then passes
// to no call by its address, and stays in a register.
inline Node *N(Bare<false> &c) {
  if (!is_digit(c.peek()))
    return nullptr;
  Read r = N_by_pointer(c.at);
  c.at = r.at;
  return r.node;
}

inline Node *Z(Bare<false> &c) {
  if (!is_digit(c.peek()))
    return nullptr;
  Read r = Z_by_pointer(c.at);
  c.at = r.at;
  return r.node;
}

// B -> letter
template <typename Cursor> Node *B(Cursor &c) {
  if (!is_letter(c.peek()))
    return nullptr;
  Node *var = new_variable_node(c.peek());
  c.next();
  return var;
}

// Num -> N [ 'E' [ '-' ] Z ]
template <typename Cursor> Node *Num(Cursor &c) {
  TreePtr mantissa(N(c));
  if (!mantissa)
    return nullptr;
  if (c.peek() != 'E')
    return mantissa.release();
  c.next();
  bool negative = c.peek() == '-';
  if (negative)
    c.next();
  Node *exponent = Z(c);
  if (!exponent)
    return nullptr;
  if (negative)
    exponent = binary('*', new_number_node(-1.0), exponent);
  return binary('E', mantissa.release(), exponent);
}

// Var -> B [ Z ]
template <typename Cursor> Node *Var(Cursor &c) {
  Node *var = B(c);
  if (!var)
    return nullptr;
  if (!is_digit(c.peek()))
    return var;
  return binary('^', var, Z(c));
}

// Var on a copy of the cursor, for the same reason: Var stays out of line,
// and the parser's cursor is not passed to it by its address.
inline Node *Var(Bare<false> &c) {
  Bare<false> copy = c;
  Node *var = Var<Bare<false>>(copy);
  c = copy;
  return var;
}

// The position that the tokenizer gives the character at `at`: the first
// character counts, and so does every character after it that is not a
// skipped space.
long position_of(const char *text, const char *at) {
  long position = 1;
  for (const char *p = text + 1; p <= at; ++p)
    if (*p != ' ')
      ++position;
  return position;
}

// What parse prints where the whole text did not parse, with the position
// and the character where parsing stopped; `stopped` is false when a rule
// failed there, true when the text goes on after a whole formula.
void print_diagnostic(long position, char c, bool stopped) {
  if (stopped)
    std::printf("expecting end at position %ld near '%c'\n", position, c);
  else if (c == '\0')
    std::puts("unexpected end of string");
  else
    std::printf("syntax error at position %ld near '%c'\n", position, c);
}

} // namespace

Node *Num(Tokenizer *t) {
  Counting c{t};
  return Num(c);
}

Node *Var(Tokenizer *t) {
  Counting c{t};
  return Var(c);
}

Node *finish(Tokenizer *t, Node *tree) {
  TreePtr root(tree);
  char c = peek(t);
  if (root && c == '\0')
    return root.release();
  print_diagnostic(t->position, c, root != nullptr);
  return nullptr;
}

bool reject_nul(std::string_view text) {
  const void *nul = std::memchr(text.data(), '\0', text.size());
  if (!nul)
    return false;
  std::printf("unexpected NUL byte at position %ld\n",
              position_of(text.data(), static_cast<const char *>(nul)));
  return true;
}

} // namespace grammar

namespace {

using namespace grammar;
using namespace parse_loop;

// The product's parser, one pass over `text`, which ends with its NUL.
//
// The loop alternates between two places. At OPERAND it reads a factor:
// minus signs, then a number or a letter (K -> Num | Var), or an opening
// parenthesis, which is pushed. At AFTER, an operand `x` is complete and
// the next character decides what it belongs to:
//
// - a binary operator of the table: every operator on the stack that binds
//   more tightly takes its right operand, and so do those of its own level
//   when its row groups to the left (8-3-2 is (8-3)-2 and 2^3^2 is
//   (2^3)^2), then the new operator is pushed with `x` as its left operand;
// - a letter, when the product being read has no explicit operator yet
//   (P -> O { Var } ...): the letters are implicit factors of `x`, and an
//   operator that binds tighter than a product may no longer follow;
// - anything else ends every operator up to the innermost group, which
//   then takes or refuses the character: ')' closes '(', ':' follows
//   '?' S, '?' continues a T (not in a true branch, which is an S), and
//   the text's end closes the whole.
//
// A character that nothing takes is where the text fails, and the loop
// reports it there and then: no rule would have read further, because each
// rule of grammar.h reads one character ahead, as the loop does. The stack
// holds two bytes for each pending operator, minus sign or group, and the
// nodes they hold, so parentheses nested ten million
// deep cost some twenty megabytes. `letters` is set when the tree holds a
// variable.
//
// `end` is where the text ends, at a NUL, or null when the first NUL ends
// it. A NUL before `end` is reported, and the text rejected, whatever else
// is wrong with it: the loop stops at the first NUL as at the end, so a
// text that parses up to there is rejected when it stops short of `end`,
// and one that fails is searched for a NUL before its diagnostic.
template <bool kSpaces>
Node *parse_text(const char *text, const char *end, bool &letters) {
  // Two bytes an entry rather than one: a byte may alias any object, so
  // every store into a record made the loop read the stack back.
  Stack<std::uint16_t, struct PendingTag> pending;
  // The parts of the conditionals being read.
  Stack<Node *, struct PendingNodesTag> held;
  // The pending operators' records, the latest first, linked through
  // their right operand, which each takes only when it is popped: a push
  // or a pop is then a store or a load in the record, with no stack of
  // its own to keep.
  Node *operators = nullptr;
  // The operand being read, a plain pointer: it changes hands at every
  // step, and a smart pointer would test the one it held each time.
  Node *x = nullptr;
  // What was built is released on every way out, the failures included;
  // the tree that is returned is taken out of `x` first.
  struct Release {
    Stack<Node *, struct PendingNodesTag> &nodes;
    Node *&pending_operators;
    Node *&operand;
    ~Release() {
      delete_tree(operand);
      for (Node *op = pending_operators; op;) {
        Node *next = op->data.op.right;
        op->data.op.right = nullptr;
        delete_tree(op);
        op = next;
      }
      for (Node *n : nodes)
        delete_tree(n);
    }
  } release{held, operators, x};
  Bare<kSpaces> c{text};
  bool stopped = false; // a whole formula ended before the text did
  pending.push_back(BOTTOM);
  auto pop_node = [&held] {
    Node *n = held.back();
    held.pop_back();
    return n;
  };
  // binary('*', l, r) with the code of '*' known here: the look-up of
  // its row, hoisted out of the loop, held a register for the whole parse.
  auto product = [](Node *l, Node *r) {
    return set_childs(new_coded_operator_node(OP_MUL), l, r);
  };
  // Hangs `x` on the pending operators from `bound` up; returns what
  // then waits on top of the stack.
  auto reduce_bound = [&](std::uint16_t bound) {
    std::uint16_t top = pending.back();
    for (; top >= bound; top = pending.back()) {
      pending.pop_back();
      Node *op = operators;
      operators = op->data.op.right;
      op->data.op.right = x;
      x = op;
    }
    return top;
  };
  // Hangs `x` on the pending operators of `level` and tighter.
  auto reduce_to = [&](Level level) { reduce_bound(pending_operator(level)); };
  for (;;) {
    // OPERAND: K -> '-' K | '(' T ')' | Num | Var
    // Each minus sign becomes a multiplication by -1 that waits for the
    // factor behind it as a pending operator does, and takes it in the
    // same loop that hangs operands on operators, which the character
    // after the factor runs anyway: no count is kept and tested after the
    // factor, a test as random as the sign itself.
    for (; c.peek() == '-'; c.next()) {
      operators = product(new_number_node(-1.0), operators);
      pending.push_back(kNegation);
    }
    char k = c.peek();
    if (k == '(') {
      c.next();
      pending.push_back(OPEN);
      continue;
    }
    if (is_digit(k)) {
      x = Num(c);
    } else {
      letters = true;
      x = Var(c);
    }
    if (!x)
      break;
    // AFTER: `x` is a whole operand; once it is a conditional, a whole T,
    // only the group around it takes the next character.
    bool implicit = false, whole = false;
    for (;;) {
      k = c.peek();
      std::uint16_t group;
      if (whole) {
        group = pending.back();
      } else {
        if (is_letter(k)) {
          reduce_to(static_cast<Level>(LEVEL_PRODUCT + 1));
          if (pending.back() != pending_operator(LEVEL_PRODUCT)) {
            do {
              Node *var = Var(c);
              x = product(x, var);
            } while (is_letter(c.peek()));
            implicit = letters = true;
            k = c.peek();
          }
        }
        const Follow f = kFollow[implicit][static_cast<unsigned char>(k)];
        group = reduce_bound(f.bound);
        if (f.pending != BOTTOM) {
          Node *op = new_coded_operator_node(f.code);
          op->data.op.left = x;
          op->data.op.right = operators;
          operators = op;
          x = nullptr;
          pending.push_back(f.pending);
          c.next();
          break;
        }
      }
      if (group == AWAIT_COLON) {
        if (k != ':')
          break;
        pending.back() = AWAIT_FALSE;
        held.push_back(x);
        x = nullptr;
        c.next();
        break;
      }
      if (group == AWAIT_FALSE) {
        pending.pop_back();
        Node *true_ = pop_node();
        Node *condition = pop_node();
        x = new_conditional_node(condition, true_, x);
        whole = true;
        continue;
      }
      if (k == '?') {
        pending.push_back(AWAIT_COLON);
        held.push_back(x);
        x = nullptr;
        c.next();
        break;
      }
      if (group == BOTTOM) {
        if (k == '\0') {
          if (end && c.at != end)
            break;
          pending.pop_back();
          Node *tree = x;
          x = nullptr;
          return tree;
        }
        stopped = true;
        break;
      }
      if (k != ')')
        break;
      // The parentheses are a factor: K -> '(' T ')'.
      pending.pop_back();
      c.next();
      implicit = whole = false;
    }
    if (x || stopped)
      break;
  }
  if (end &&
      reject_nul(std::string_view(text, static_cast<std::size_t>(end - text))))
    return nullptr;
  print_diagnostic(position_of(text, c.at), c.peek(), stopped);
  return nullptr;
}

} // namespace

Node *parse(const char *string) {
  bool letters = false;
  return parse_text<true>(string ? string : "", nullptr, letters);
}

Node *parse(std::string_view text, bool &letters) {
  letters = false;
  const char *end = text.data() + text.size();
  if (std::memchr(text.data(), ' ', text.size()))
    return parse_text<true>(text.data(), end, letters);
  return parse_text<false>(text.data(), end, letters);
}

Node *parse(std::string_view text) {
  bool letters;
  return parse(text, letters);
}

} // namespace quorvex
