// Reduction of trees in place.
#include "reduce.h"

#include "eval.h"
#include "grammar.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::bracketed;
using test::kInf;
using test::kNaN;
using test::num;
using test::op;
using test::parsed;
using test::var;

// Each row: a formula and its tree after one reduce, with full brackets.
const struct {
  // Rows with like terms depend on the sorted order. In x+y+2*x+3*y, 2*x absorbs the lone x and
  // becomes 3*x, then 3*y absorbs y and becomes 4*y. In y+x+2x the product follows the letters and
  // stays last, giving y+(3*x), while x+y+x brings both x together first and gives (2*x)+y.
  const char *text;
  // Compared as text, so shape and operand order count as well as value: 2*x+2*x must become
  // 2*(2*x), because equal operands are doubled rather than gathered into 4*x.
  const char *after;
} kReduceCases[] = {
    {"2*x+3*x", "(5*x)"},
    {"2*x+3*x+4*x", "(9*x)"},
    {"x+2*x", "(3*x)"},
    {"x+x+x", "(3*x)"},
    {"x+y+2*x+3*y", "((3*x)+(4*y))"},
    {"2*x+3*y", "((2*x)+(3*y))"},
    {"2*x+2*x", "(2*(2*x))"},
    {"2x+2x", "(2*(2*x))"},
    {"1+x+2+3", "(6+x)"},
    {"2*x*3", "(6*x)"},
    {"x*x*x", "((x^2)*x)"},
    {"x-x+y", "y"},
    {"0*x", "0"},
    {"x-x?a:b", "b"},
    {"0+x", "x"},
    {"x+0", "x"},
    {"x-0", "x"},
    {"1*x", "x"},
    {"x*1", "x"},
    {"x/1", "x"},
    {"x^1", "x"},
    {"x-x", "0"},
    {"x*0", "0"},
    {"0/x", "0"},
    {"x/x", "1"},
    {"x^0", "1"},
    {"1^x", "1"},
    {"-5/0", "-inf"},
    {"0/0", "nan"},
    {"0^0", "1"},
    {"x+x", "(2*x)"},
    {"x*x", "(x^2)"},
    {"x+y", "(x+y)"},
    {"x+y+x", "((2*x)+y)"},
    {"(0/0)?a:b", "a"},
    {"-0?a:b", "b"},
    {"(x-x)?a:b", "b"},
    {"x?1+1:2*3", "(x?2:6)"},
    {"x?b+a:c", "(x?(a+b):c)"},
    {"1E3", "1000"},
    {"1.5E2", "150"},
    {"2^0.5", "1.414213562"},
    {"3-(2+1)", "0"},
    {"x+0*y", "x"},
    {"2*x-2*x", "0"},
    {"(a*b)/(b*a)", "1"},
    {"(a+b)-(b+a)", "0"},
    {"y+x+x", "((2*x)+y)"},
    {"y+x+2x", "(y+(3*x))"},
    // A zero divisor and a zero base are left for the numbers that are
    // substituted later: their sign and value decide the result.
    {"x/0", "(x/0)"},
    {"-x/0", "((-1*x)/0)"},
    {"x/(y-y)", "(x/0)"},
    {"0^x", "(0^x)"},
    {"0^(x+1)", "(0^(1+x))"},
    // Operands that only read alike are not the same expression.
    {"a-(b-c)-(a-b-c)", "((a-(b-c))-((a-b)-c))"},
    {"1E-70x/(1E-71x)", "((x*1e-70)/(x*1e-71))"},
    {"a/(b/c)/(a/b/c)", "((a/(b/c))/((a/b)/c))"},
    {"a^(b^c)-(a^b^c)", "((a^(b^c))-((a^b)^c))"},
};

TEST(Reduce, OneCallGivesTheseTrees) {
  for (const auto &c : kReduceCases) {
    SCOPED_TRACE(c.text);
    TreePtr tree(parsed(c.text));
    ASSERT_TRUE(tree);
    // Taken before the call, because reduce must rewrite the tree under the same root record; the
    // owner and this pointer both rely on that.
    Node *root = tree.get();
    reduce(root);
    EXPECT_EQ(bracketed(root), c.after);
  }
}

// Single leaves return before any sorting or rule, and null is accepted.
TEST(Reduce, LeavesLeavesAndNullAlone) {
  reduce(nullptr);
  TreePtr n(num(-0.0L)), x(var('x'));
  reduce(n.get());
  reduce(x.get());
  EXPECT_EQ(n->type, TYPE_NUMBER);
  // The sign bit is checked because -0.0 compares equal to 0.0, so a plain comparison would miss a
  // lost sign.
  EXPECT_TRUE(std::signbit(n->data.value));
  EXPECT_EQ(x->type, TYPE_VARIABLE);
  EXPECT_EQ(x->data.name, 'x');
}

// None of these texts has a variable, so reduce takes its short path and folds the whole sorted
// tree into one number.
TEST(Reduce, NumbersAreFoldedAsEvaluationComputesThem) {
  const char *kTexts[] = {"2^0.5",   "1.5E2",      "1E-3",      "7/3",
                          "1/3+1/3", "2^-1*3-0.1", "1.1^1.1E1", "(1?0.1:2)*3",
                          "-2^0.5",  "0.1+0.2",    "1E400",     "2.5E-1*4"};
  for (const char *text : kTexts) {
    SCOPED_TRACE(text);
    TreePtr tree(parsed(text));
    ASSERT_TRUE(tree);
    // Evaluated first, since reduce releases the children and leaves only the result in the root.
    long double want = calculate_parse_tree(tree.get());
    reduce(tree.get());
    ASSERT_EQ(tree->type, TYPE_NUMBER) << bracketed(tree.get());
    // NaN is unequal to itself, so it needs its own check. Other values must match exactly,
    // without tolerance, so a different rounding in sums such as 0.1+0.2 shows up.
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(tree->data.value));
    else
      EXPECT_EQ(value_of(tree.get()), want);
  }
}

TEST(Reduce, NumberAnswersFinishTheTree) {
  // After the variables are replaced by numbers, a second reduce leaves one
  // number: the one that evaluation gives.
  const struct {
    // The rows for 0^x show why the first reduce must leave it open: x = 0 gives 1, x = -1 gives
    // infinity and x = 2 gives 0. Likewise x/0 is NaN for 0 but infinite for 2.
    const char *text;
    long double x;
    long double want;
  } kCases[] = {
      {"x/0", 0, kNaN},  {"-x/0", 2, -kInf}, {"x/0", 2, kInf}, {"0^x", 0, 1},
      {"0^x", -1, kInf}, {"0^x", 2, 0},      {"x*x*x", 3, 27}, {"2x+3x", 2, 10},
      {"x?1:2", 0, 2},   {"x-x?1:2", 5, 2},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " with x = " + std::to_string(c.x));
    TreePtr tree(parsed(c.text));
    ASSERT_TRUE(tree);
    reduce(tree.get());
    // Put the number into every x, as substitution does.
    std::vector<Node *> todo{tree.get()};
    // The visiting order does not matter, as each node is handled once. If the first reduce
    // already left a number, as x-x?1:2 does with 2, nothing is replaced.
    while (!todo.empty()) {
      Node *n = todo.back();
      todo.pop_back();
      if (n->type == TYPE_VARIABLE) {
        // The leaf is re-typed in place, so its parent's pointer to it stays valid.
        n->type = TYPE_NUMBER;
        n->data.value = c.x;
      } else if (n->type == TYPE_OPERATOR) {
        todo.push_back(n->data.op.left);
        todo.push_back(n->data.op.right);
      } else if (n->type == TYPE_CONDITIONAL) {
        todo.push_back(n->data.con.condition);
        todo.push_back(n->data.con.true_);
        todo.push_back(n->data.con.false_);
      }
    }
    // No variable is left, so this call folds everything: x*x*x was left as (x^2)*x, which with 3
    // gives 9*3 = 27.
    reduce(tree.get());
    ASSERT_EQ(tree->type, TYPE_NUMBER) << bracketed(tree.get());
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(tree->data.value));
    else
      EXPECT_EQ(value_of(tree.get()), c.want);
  }
}

} // namespace
} // namespace quorvex
