// The operator table, and what every part that reads it makes of each row:
// the tests go over the rows, so a new operator is tested as it is added.
#include "ops.h"

#include "eval.h"
#include "grammar.h"
#include "reduce.h"
#include "reference.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::bracketed;
using test::captured;

std::vector<const Op *> rows() {
  std::vector<const Op *> all;
  for (std::int32_t code = 0; code <= INVALID; ++code)
    if (const Op *o = op_of(code))
      all.push_back(o);
  return all;
}

// The rows that the grammar reads between two operands.
std::vector<const Op *> binary_rows() {
  std::vector<const Op *> all;
  for (const Op *o : rows())
    if (o->level != LEVEL_NONE)
      all.push_back(o);
  return all;
}

TreePtr parsed(const std::string &text) {
  TreePtr tree;
  test::Output out = captured([&] { tree.reset(parse(text)); });
  EXPECT_EQ(out.out, "") << text;
  return tree;
}

TEST(Ops, OperatorCodesAndCharactersConvertBothWays) {
  const struct {
    std::int32_t code;
    char c;
  } kPairs[] = {{OP_ADD, '+'}, {OP_SUB, '-'}, {OP_MUL, '*'},
                {OP_DIV, '/'}, {OP_POW, '^'}, {OP_EXP10, 'E'}};
  for (const auto &p : kPairs) {
    SCOPED_TRACE(p.c);
    EXPECT_EQ(otoa(p.code), p.c);
    EXPECT_EQ(atoo(p.c), p.code);
  }
}

TEST(Ops, UnknownCodesGiveHashAndUnknownCharactersGiveInvalid) {
  const std::int32_t kCodes[] = {TYPE_OPERATOR,
                                 TYPE_NUMBER,
                                 TYPE_VARIABLE,
                                 TYPE_CONDITIONAL,
                                 INVALID,
                                 -1,
                                 11,
                                 255,
                                 43};
  for (std::int32_t code : kCodes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(otoa(code), '#');
  }
  for (char c : {'#', 'e', 'x', '\0', '.', '?', ':', '(', ' ', '\x04',
                 static_cast<char>(0xAB)}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_EQ(atoo(c), INVALID);
  }
}

TEST(Ops, EveryCodeFindsItsOwnRow) {
  // One row for every code from OP_ADD up to INVALID.
  ASSERT_EQ(rows().size(), static_cast<std::size_t>(INVALID - OP_ADD));
  for (const Op *o : rows()) {
    SCOPED_TRACE(o->character);
    EXPECT_EQ(op_of(o->code), o);
    EXPECT_EQ(op_for(o->character), o);
    EXPECT_NE(o->apply, nullptr);
  }
  EXPECT_EQ(op_for('#'), nullptr);
}

// apply_code gives every row's own arithmetic, bit for bit, on values that
// round differently in double and in long double, and 0 for a code that is
// no operator.
TEST(Ops, ApplyCodeIsTheRowsArithmetic) {
  const long double values[] = {
      0.0L, -0.0L, 1.0L / 3, -2.5L, 1e300L, 3.0000000000000000001L, 7.0L};
  for (const Op *o : rows()) {
    SCOPED_TRACE(o->character);
    for (long double l : values)
      for (long double r : values) {
        long double a = apply_code(o->code, l, r), b = o->apply(l, r);
        EXPECT_TRUE(std::memcmp(&a, &b, 10) == 0 || (a != a && b != b))
            << static_cast<double>(l) << ' ' << static_cast<double>(r);
      }
  }
  for (std::int32_t code :
       {std::int32_t{TYPE_OPERATOR}, std::int32_t{TYPE_NUMBER},
        std::int32_t{INVALID}, std::int32_t{INVALID + 1}})
    EXPECT_EQ(apply_code(code, 2, 3), 0);
}

TEST(Ops, ScalingByAPowerOfTenIsPowsBitForBit) {
  // Every whole exponent on both sides of the ones looked up, fractions,
  // both zeros, the ends of the range and beyond, NaN; scaled values that
  // round, overflow and underflow.
  std::vector<long double> exponents = {-0.0L,
                                        0.5L,
                                        -0.5L,
                                        64.5L,
                                        -64.5L,
                                        1e300L,
                                        -1e300L,
                                        HUGE_VALL,
                                        -HUGE_VALL,
                                        std::nanl(""),
                                        2147483648.0L,
                                        -2147483649.0L,
                                        63.999999999999999L};
  for (int k = -400; k <= 400; ++k)
    exponents.push_back(k);
  const long double values[] = {
      1,       -1,       0.3L,  4.6L,      -9.1L,
      1e4000L, 1e-4000L, -0.0L, HUGE_VALL, 3.0000000000000000001L};
  for (long double l : values)
    for (long double r : exponents) {
      long double want = reference::scale10(l, r);
      long double got = arith::scale10(l, r);
      EXPECT_TRUE(reference::value_bits(got) == reference::value_bits(want) ||
                  (got != got && want != want))
          << static_cast<double>(l) << "E" << static_cast<double>(r);
    }
}

// 2 c 3 parses the same with its operands bracketed or not, evaluates with
// the row's arithmetic and folds to the same value.
TEST(Ops, EveryBinaryOperatorParsesEvaluatesAndFolds) {
  for (const Op *o : binary_rows()) {
    std::string c(1, o->character);
    SCOPED_TRACE(c);
    TreePtr plain = parsed("2" + c + "3");
    ASSERT_TRUE(plain);
    EXPECT_EQ(bracketed(plain.get()), "(2" + c + "3)");
    for (const char *left : {"2", "(2)"})
      for (const char *right : {"3", "(3)", "-(-3)"}) {
        TreePtr t = parsed(left + c + right);
        ASSERT_TRUE(t);
        EXPECT_EQ(calculate_parse_tree(t.get()), o->apply(2, 3));
      }
    reduce(plain.get());
    ASSERT_EQ(plain->type, TYPE_NUMBER);
    EXPECT_EQ(value_of(plain.get()), o->apply(2, 3));
  }
}

// a p b q c groups within a level the way the rows group, and a tighter
// level binds first whichever side it stands on.
TEST(Ops, LevelsDecideTheGrouping) {
  for (const Op *p : binary_rows())
    for (const Op *q : binary_rows()) {
      std::string text =
          std::string("a") + p->character + "b" + q->character + "c";
      SCOPED_TRACE(text);
      TreePtr t = parsed(text);
      ASSERT_TRUE(t);
      std::string left =
          std::string("((a") + p->character + "b)" + q->character + "c)";
      std::string right =
          std::string("(a") + p->character + "(b" + q->character + "c))";
      bool right_first = q->level > p->level ||
                         (q->level == p->level && q->grouping == GROUP_RIGHT);
      EXPECT_EQ(bracketed(t.get()), right_first ? right : left);
    }
}

// Only an associative operator's chains are equal however they are grouped,
// and only an exchangeable operator's operands are put in canonical order.
TEST(Ops, AssociativityAndExchangeDecideEqualityAndOrder) {
  for (const Op *o : binary_rows()) {
    std::string c(1, o->character);
    SCOPED_TRACE(c);
    TreePtr right = parsed("a" + c + "(b" + c + "d)");
    TreePtr left = parsed("(a" + c + "b)" + c + "d");
    ASSERT_TRUE(right && left);
    EXPECT_EQ(*get_formula(right.get()), *get_formula(left.get()));
    EXPECT_EQ(cmp_trees(right.get(), left.get()), o->associative ? 1 : 0);

    TreePtr swapped = parsed("b" + c + "a");
    ASSERT_TRUE(swapped);
    reduce(swapped.get());
    EXPECT_EQ(bracketed(swapped.get()),
              o->exchangeable ? "(a" + c + "b)" : "(b" + c + "a)");
  }
}

} // namespace
} // namespace quorvex
