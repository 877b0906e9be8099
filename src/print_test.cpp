// The diagnostic printers.
#include "print.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::captured;
using test::cond;
using test::kInf;
using test::num;
using test::op;
using test::var;

// Pins the single token for a node of each kind, and that a conditional or operator shows only its
// own sign, never its operands.
TEST(Print, PrintNodeWritesOneToken) {
  Node *bad = new_node();
  // 77 is none of the known node types. print_node writes nothing for it, not even to standard
  // error, whereas print_tree reports such a node as ERROR.
  bad->type = 77;
  const struct {
    Node *node;
    const char *want;
  } kCases[] = {
      {num(2.5), "2.50"},
      {num(-1.25), "-1.25"},
      {var('x'), "x"},
      {cond(var('a'), var('b'), var('c')), "?"},
      {new_operator_node('+'), "+"},
      {new_operator_node('-'), "-"},
      {new_operator_node('*'), "*"},
      {new_operator_node('/'), "/"},
      {new_operator_node('^'), "^"},
      {new_operator_node('E'), "E"},
      {new_operator_node('#'), ""},
      {bad, ""},
  };
  for (const auto &c : kCases) {
    // The table holds raw pointers, so each row's tree gets its owner here and is released at the
    // end of the pass.
    TreePtr node(c.node);
    SCOPED_TRACE(c.want);
    auto o = captured([&] { print_node(node.get()); });
    EXPECT_EQ(o.out, c.want);
    EXPECT_EQ(o.err, "");
  }
  auto o = captured([] { print_node(nullptr); });
  EXPECT_EQ(o.out, "NULL");
}

// Numbers take six decimals on a line of their own but two inside an operator's line: 1 is first
// "1.000000", then "left: 1.00".
TEST(Print, PrintTreeWritesALinePerNodeAfterItsChildren) {
  Node *bad = new_node();
  bad->type = 99;
  // A conditional writes one line and its children write none: in the row c?1+2:a*b the sum
  // appears only as the token +. An invalid operator is the reverse: its operands get their lines,
  // but it gets none.
  const struct {
    const char *what;
    Node *tree;
    const char *out;
    const char *err;
  } kCases[] = {
      {"product of a sum", op('*', op('+', num(1), num(2)), var('x')),
       "1.000000\n2.000000\n+ (left: 1.00 right: 2.00)\nx\n"
       "* (left: + right: x)\n",
       ""},
      {"number", num(3), "3.000000\n", ""},
      {"conditional",
       cond(var('c'), op('+', num(1), num(2)), op('*', var('a'), var('b'))),
       "? (condition: c true: + false: *)\n", ""},
      {"every operator",
       op('-', op('/', var('a'), var('b')),
          op('^', var('c'), op('E', num(1), num(2)))),
       "a\nb\n/ (left: a right: b)\nc\n1.000000\n2.000000\n"
       "E (left: 1.00 right: 2.00)\n^ (left: c right: E)\n"
       "- (left: / right: ^)\n",
       ""},
      {"invalid operator", op('#', var('a'), num(0.125)), "a\n0.125000\n", ""},
      {"unknown type", bad, "", "ERROR\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    TreePtr tree(c.tree);
    auto o = captured([&] { print_tree(tree.get()); });
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
  }
  // Null gives no output here, unlike print_node, which writes NULL.
  auto o = captured([] { print_tree(nullptr); });
  EXPECT_EQ(o.out, "");
}

TEST(Print, PrintFormulaUsesTheGivenPrecision) {
  // A negative precision acts as in printf, as if none were given, hence six decimals for -1. Zero
  // drops the decimal point too.
  const struct {
    std::int32_t precision;
    const char *want;
  } kCases[] = {
      {2, "(2.00*x)+1.00\n"},
      {0, "(2*x)+1\n"},
      {-1, "(2.000000*x)+1.000000\n"},
      {5, "(2.00000*x)+1.00000\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.precision);
    TreePtr tree(op('+', op('*', num(2), var('x')), num(1)));
    auto o = captured([&] { print_formula(tree.get(), c.precision); });
    EXPECT_EQ(o.out, c.want);
  }
}

TEST(Print, PrintFormulaFollowsTheFormulaTextGrammar) {
  Node *bad = new_node();
  bad->type = 55;
  // An operand with its parent's operator gets no brackets, even on the right, so a-(b-c) reads
  // a-b-c and the text loses the grouping. With one decimal, 0.25 is an exact tie and rounds to
  // the even digit, 0.2.
  const struct {
    const char *what;
    Node *tree;
    const char *out;
    const char *err;
  } kCases[] = {
      {"conditional", cond(var('x'), num(1), op('-', var('y'), num(2))),
       "(x)?(1.0):(y-2.0)\n", ""},
      {"same operators", op('-', var('a'), op('-', var('b'), var('c'))),
       "a-b-c\n", ""},
      {"infinities", op('+', num(kInf), num(-kInf)), "inf+-inf\n", ""},
      {"invalid operator", op('*', op('#', var('a'), var('b')), num(0.25)),
       "(a#b)*0.2\n", ""},
      {"unknown type at the root", bad, "\n", "ERROR\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    TreePtr tree(c.tree);
    auto o = captured([&] { print_formula(tree.get(), 1); });
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
  }
  // Null writes not even the newline that an unknown root still gets.
  auto o = captured([] { print_formula(nullptr, 3); });
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

TEST(Print, PrintersNeedNoMachineStackForDeepTrees) {
  // a-(a-(...(a-1))) and ((1?a:b)*a)*a..., a million levels each.
  constexpr int kDepth = 1000000;
  // One tree grows down its right operands and the other down its left, so a printer that recursed
  // on either side would run out of stack.
  Node *minus = num(1), *times = cond(num(1), var('a'), var('b'));
  for (int i = 0; i < kDepth; ++i) {
    minus = op('-', var('a'), minus);
    times = op('*', times, var('a'));
  }
  TreePtr deep_right(minus), deep_left(times);
  auto text = captured([&] { print_formula(deep_right.get(), 0); });
  // Each level adds the two characters "a-", and the innermost 1 and the newline add two more:
  // 2000002 in all.
  EXPECT_EQ(text.out.size(), 2u * kDepth + 2);
  EXPECT_EQ(text.out.substr(0, 4), "a-a-");
  auto lines = captured([&] { print_tree(deep_left.get()); });
  EXPECT_EQ(lines.out.substr(0, 32), "? (condition: 1.00 true: a false");
  // Each level gives one line for its right operand a and one for its *, and the conditional at
  // the bottom gives a single line: 2000001.
  EXPECT_EQ(std::count(lines.out.begin(), lines.out.end(), '\n'),
            2 * kDepth + 1);
}

} // namespace
} // namespace quorvex
