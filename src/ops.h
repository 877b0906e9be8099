// The operator table: all that the program knows of each binary operator,
// one row per operator. The parser, the formula text, the printers,
// evaluation, the rewrite rules and canonical order read it, so a new
// operator is a new row here and its rewrite rule in rules.cpp.
#pragma once

#include "node.h"
#include "rules.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace quorvex {

/// The arithmetic of the rows. The four of a single instruction are inline,
/// so that evaluation, which applies one for nearly every node, spends no
/// call on them (apply_code below); so is power, whose operands then reach
/// the library's pow in double registers rather than as extended values
/// stored on the stack and loaded back. ops.cpp asserts that the rows hold
/// these very functions.
namespace arith {
inline long double add(long double l, long double r) { return l + r; }
inline long double subtract(long double l, long double r) { return l - r; }
inline long double multiply(long double l, long double r) { return l * r; }
inline long double divide(long double l, long double r) { return l / r; }
// Powers are computed in double on purpose: both operands are rounded
// first, and the double result is widened.
inline long double power(long double l, long double r) {
  return std::pow(static_cast<double>(l), static_cast<double>(r));
}
long double scale10(long double l, long double r);
} // namespace arith

/// Where an operator binds in the grammar, from the loosest level to the
/// tightest; LEVEL_NONE for 'E', which only a number literal builds.
enum Level : std::uint8_t {
  LEVEL_NONE,
  LEVEL_SUM,     // S -> P { ('+' | '-') P }
  LEVEL_PRODUCT, // P -> O { Var } { ('*' | '/') O }
  LEVEL_POWER,   // O -> K { '^' K }
};

/// Which way a run of operators of one level groups: 8-3-2 is (8-3)-2 and
/// 2^3^2 is (2^3)^2 because their rows group to the left. The parser reads
/// it; the formula text, `-s` and the reference parser are written for left
/// grouping, which ops.cpp asserts of every row.
enum Grouping : std::uint8_t { GROUP_LEFT, GROUP_RIGHT };

struct Op {
  char character;
  std::int32_t code;
  Level level;
  Grouping grouping;
  /// (a op b) op c equals a op (b op c): a chain of the operator reads the
  /// same whichever way it is grouped, so its text brackets neither side.
  bool associative;
  /// The operands may change places: canonical order sorts its chains.
  bool exchangeable;
  /// The value of `l op r`.
  long double (*apply)(long double l, long double r);
  /// The operator's rewrite rules for operands that are not both numbers
  /// (two numbers are folded with `apply`), or null for none.
  Rewrite (*rules)(Node *n, Node *l, Node *r, const RuleHooks &hooks);
};

namespace detail {
// The rows in code order from OP_ADD on, and the row of each character;
// the look-ups below are inline because the parser and evaluation make one
// for every character and every node.
extern const Op kOps[];
extern const std::int32_t kOpCount;
extern const std::array<const Op *, 256> kOpOfCharacter;
} // namespace detail

/// The row of an operator code, or null for a code that names no operator.
inline const Op *op_of(std::int32_t code) {
  auto i = static_cast<std::uint32_t>(code - OP_ADD);
  return i < static_cast<std::uint32_t>(detail::kOpCount) ? &detail::kOps[i]
                                                          : nullptr;
}

/// The row of an operator character, or null.
inline const Op *op_for(char c) {
  return detail::kOpOfCharacter[static_cast<unsigned char>(c)];
}

/// The codes of the exchangeable rows, one bit for each code, which
/// ops.cpp holds to the rows: evaluation asks of every operator whether it
/// heads a chain to sort, and the mask answers in one test.
inline constexpr std::uint32_t kExchangeableCodes =
    (1u << OP_ADD) | (1u << OP_MUL);

/// Whether the operands of `code` may change places, so that canonical
/// order sorts its chains; false for a code that names no operator.
inline bool exchangeable(std::int32_t code) {
  auto bit = static_cast<std::uint32_t>(code);
  return bit < 32 && ((kExchangeableCodes >> bit) & 1) != 0;
}

/// The grammar level of an operator character; LEVEL_NONE for any other.
inline Level level_of(char c) {
  const Op *o = op_for(c);
  return o ? o->level : LEVEL_NONE;
}

/// The character of an operator code, '#' for a code that names none.
inline char otoa(std::int32_t op) {
  const Op *o = op_of(op);
  return o ? o->character : '#';
}

/// The code of an operator character, INVALID for a character that is none.
inline std::int32_t atoo(char op) {
  const Op *o = op_for(op);
  return o ? o->code : INVALID;
}

/// The value of `l op r` for the operator code `code`, as its row's `apply`
/// gives it, and 0 for a code that names no operator. The rows named here
/// are computed inline, without the call through the row; a row added to
/// the table needs no test, and is computed through its `apply`. The tests
/// go from the most common operator of formulas to the least (products
/// come first: every minus sign of a factor makes one), and eval.cpp is
/// compiled without jump tables, into which the compiler would turn them.
inline long double apply_code(std::int32_t code, long double l, long double r) {
  if (code == OP_MUL)
    return arith::multiply(l, r);
  if (code == OP_POW)
    return arith::power(l, r);
  if (code == OP_DIV)
    return arith::divide(l, r);
  if (code == OP_ADD)
    return arith::add(l, r);
  if (code == OP_SUB)
    return arith::subtract(l, r);
  if (code == OP_EXP10)
    return arith::scale10(l, r);
  const Op *o = op_of(code);
  return o ? o->apply(l, r) : 0;
}

} // namespace quorvex
