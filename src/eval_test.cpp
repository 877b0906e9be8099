// Evaluation in extended precision.
#include "eval.h"

#include "reference.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using reference::value_bits;
using test::captured;
using test::cond;
using test::kInf;
using test::kNaN;
using test::num;
using test::op;
using test::var;

// One more than the double nearest to 1 could hold, but exact in extended
// precision.
const long double kOnePlus = 1.0L + 0x1p-60L;

TEST(Eval, ComputesInExtendedPrecisionWithDoublePowers) {
  Node *bad = new_node();
  bad->type = 66;
  const struct {
    const char *what;
    Node *tree;
    long double want;
  } kCases[] = {
      {"sum", op('+', num(1), num(2)), 3},
      {"left-associative difference", op('-', op('-', num(8), num(3)), num(2)),
       3},
      {"extended sum", op('+', num(9007199254740992.0L), num(1)),
       9007199254740993.0L},
      {"extended product", op('*', num(kOnePlus), num(2)), 2 * kOnePlus},
      {"quotient", op('/', num(1), num(3)), 1.0L / 3},
      {"square root of two", op('^', num(2), num(0.5)),
       static_cast<long double>(std::pow(2.0, 0.5))},
      {"power rounds its operands to double", op('^', num(kOnePlus), num(2)),
       1},
      {"power overflows as a double", op('^', num(2), num(1024)), kInf},
      {"scale", op('E', num(1.5), num(2)), 150},
      {"scale down", op('E', num(1), num(-3)),
       1.0L * static_cast<long double>(std::pow(10.0, -3.0))},
      {"scale keeps the mantissa unrounded", op('E', num(kOnePlus), num(0)),
       kOnePlus},
      {"scale rounds the exponent to double", op('E', num(1), num(kOnePlus)),
       std::pow(10.0, 1.0)},
      {"positive over zero", op('/', num(1), num(0)), kInf},
      {"negative over zero", op('/', num(-1), num(0)), -kInf},
      {"variable", var('x'), 0},
      {"variable in a sum", op('+', var('x'), num(1)), 1},
      {"invalid operator", op('#', num(1), num(2)), 0},
      {"unknown node type", bad, 0},
      {"true branch", cond(num(1), num(2), num(3)), 2},
      {"false branch", cond(num(0), num(2), num(3)), 3},
      {"computed condition", cond(op('-', num(2), num(2)), num(2), num(3)), 3},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    TreePtr tree(c.tree);
    EXPECT_EQ(calculate_parse_tree(tree.get()), c.want);
  }
  TreePtr nan(op('/', num(0), num(0)));
  EXPECT_TRUE(std::isnan(calculate_parse_tree(nan.get())));
  TreePtr sqrt2(op('^', num(2), num(0.5)));
  EXPECT_NE(calculate_parse_tree(sqrt2.get()), std::sqrt(2.0L));
}

TEST(Eval, ConditionalComputesOnlyTheBranchItSelects) {
  // The branch left out is null: computing it would crash.
  const struct {
    const char *what;
    Node *tree;
    long double want;
  } kCases[] = {
      {"one", cond(num(1), num(2), nullptr), 2},
      {"zero", cond(num(0), nullptr, num(3)), 3},
      {"negative zero", cond(num(-0.0L), nullptr, num(3)), 3},
      {"negative zero computed",
       cond(op('*', num(-1), num(0)), nullptr, num(3)), 3},
      {"NaN", cond(num(kNaN), num(2), nullptr), 2},
      {"NaN computed", cond(op('/', num(0), num(0)), num(2), nullptr), 2},
      {"infinity", cond(num(-kInf), num(2), nullptr), 2},
      {"tiny", cond(num(1e-4000L), num(2), nullptr), 2},
      {"variable counts as zero", cond(var('x'), nullptr, num(3)), 3},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    TreePtr tree(c.tree);
    EXPECT_EQ(calculate_parse_tree(tree.get()), c.want);
  }
}

TEST(Eval, GivesTheReferencesValueBitForBit) {
  // The random trees hold long chains on either side, conditionals with NaN
  // and missing branches, records of no known type and operators without an
  // arithmetic.
  test::RandomTrees random(11);
  for (int i = 0; i < 4000; ++i) {
    Node *tree = random.tree(2 + i % 60);
    SCOPED_TRACE(i);
    EXPECT_EQ(value_bits(calculate_parse_tree(tree)),
              value_bits(reference::calculate(tree)));
    captured([&] { delete_tree(tree); });
  }
}

// Checks calculate_and_delete_children on `root`, which it consumes, against
// the reference's value on a copy and delete_tree on each child of the copy in
// turn: the same value bits, the same reports, and where the allocator
// shows it, the records released in delete_tree's order.
void expect_evaluation_then_release(Node *root, bool shows_order) {
  Node *copy = copy_tree(root);
  std::string want = value_bits(reference::calculate(copy));
  std::string want_err = captured([&] {
                           for (int k = 0; k < arity_of(copy); ++k)
                             delete_tree(*child_slot(copy, k));
                         }).err;
  delete_node(copy);
  std::vector<const Node *> order;
  for (int k = 0; k < arity_of(root); ++k)
    test::release_order(*child_slot(root, k), order);
  long double got = 0;
  std::string err =
      captured([&] { got = calculate_and_delete_children(root); }).err;
  std::vector<const Node *> next = test::next_records(order.size());
  delete_node(root);
  EXPECT_EQ(value_bits(got), want);
  EXPECT_EQ(err, want_err);
  if (shows_order) {
    EXPECT_TRUE(std::equal(order.begin(), order.end(), next.rbegin()));
  }
}

TEST(Eval, CalculateAndDeleteChildrenIsEvaluationThenRelease) {
  bool shows_order = test::records_come_back_in_reverse();
  test::RandomTrees random(12);
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    expect_evaluation_then_release(random.tree(1 + i % 50), shows_order);
  }
}

TEST(Eval, DeepChainsKeepTheirOperandsApart) {
  // Chains far deeper than the recursion goes, of differences, quotients
  // and powers whose values stay finite, so that an operand taken for the
  // other changes the value: at each level the chain goes on to the left or
  // to the right, and the operand beside it is a number or a small
  // difference.
  bool shows_order = test::records_come_back_in_reverse();
  std::mt19937 rng(13);
  auto below = [&rng](unsigned n) {
    return std::uniform_int_distribution<unsigned>(0, n - 1)(rng);
  };
  const long double kValues[] = {1.25L, 0.8L, 3, -2, 0.5L};
  auto number = [&] { return num(kValues[below(5)]); };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    Node *t = number();
    for (int level = 0, depth = 100 + 7 * round; level < depth; ++level) {
      Node *beside = below(3) ? number() : op('-', number(), number());
      char code = "--//+^"[below(6)];
      if (code == '^') {
        // A power of the chain keeps its size: t^1 or t^-1.
        delete_tree(beside);
        t = op('^', t, num(below(2) ? 1 : -1));
        continue;
      }
      t = below(2) ? op(code, t, beside) : op(code, beside, t);
    }
    // The chain under an operator, beside a leaf or a small difference.
    Node *root = below(2) ? op('-', t, number()) : op('/', number(), t);
    expect_evaluation_then_release(root, shows_order);
  }
}

TEST(Eval, DeepTreesNeedNoDeepStack) {
  // ((1+1)+1)+..., 1+(1+(...)), and 1?(1?(...):0):0, 300000 levels each.
  const int kDepth = 300000;
  for (int shape = 0; shape < 3; ++shape) {
    SCOPED_TRACE(shape);
    Node *t = num(1);
    for (int i = 0; i < kDepth; ++i)
      t = shape == 0   ? op('+', t, num(1))
          : shape == 1 ? op('+', num(1), t)
                       : cond(num(1), t, num(0));
    long double want = shape == 2 ? 1 : kDepth + 1;
    EXPECT_EQ(calculate_parse_tree(t), want);
    EXPECT_EQ(reference::calculate(t), want);
    EXPECT_EQ(calculate_and_delete_children(t), want);
    delete_node(t);
  }
}

} // namespace
} // namespace quorvex
