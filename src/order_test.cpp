// Canonical order of sums and products, and the chain operands.
#include "order.h"

#include "list.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::bracketed;
using test::cond;
using test::kNaN;
using test::listed;
using test::num;
using test::op;
using test::parsed;
using test::var;

TEST(Order, GetParentFindsTheRecordHoldingTheChild) {
  Node *b = var('b');
  Node *product = op('*', b, var('c'));
  Node *one = num(1);
  Node *branch = op('+', one, num(2));
  Node *choice = cond(var('x'), branch, var('y'));
  TreePtr tree(op('-', op('+', var('a'), product), choice));
  Node *sum = tree->data.op.left;

  EXPECT_EQ(get_parent(tree.get(), b), product);
  EXPECT_EQ(get_parent(tree.get(), product), sum);
  EXPECT_EQ(get_parent(tree.get(), sum), tree.get());
  EXPECT_EQ(get_parent(tree.get(), branch), choice);
  EXPECT_EQ(get_parent(tree.get(), choice->data.con.condition), choice);
  EXPECT_EQ(get_parent(tree.get(), choice->data.con.false_), choice);
  EXPECT_EQ(get_parent(tree.get(), one), branch);
  EXPECT_EQ(get_parent(tree.get(), choice), tree.get());
  EXPECT_EQ(get_parent(tree.get(), tree.get()), nullptr);

  // Identity is by record: an equal node elsewhere is not found.
  TreePtr stranger(var('b'));
  EXPECT_EQ(get_parent(tree.get(), stranger.get()), nullptr);
  EXPECT_EQ(get_parent(nullptr, b), nullptr);
  EXPECT_EQ(get_parent(b, b), nullptr);
}

TEST(Order, GetOperandsListsAChainInSlotOrder) {
  const struct {
    const char *text;
    std::int32_t code;
    const char *want; // null: no list
  } kCases[] = {
      {"a+b+c+d", OP_ADD, "a, b, c, d"},
      {"a+(b+c)", OP_ADD, "b, c, a"},
      {"(a+b)+(c+d)", OP_ADD, "a, b, c, d"},
      {"a+(b+(c+d))", OP_ADD, "c, d, b, a"},
      {"(a+(b+c))+d", OP_ADD, "b, c, a, d"},
      {"a*b+c", OP_ADD, "(a*b), c"},
      {"a*b+c", OP_MUL, nullptr},
      {"(a+b)*c", OP_MUL, "(a+b), c"},
      {"a-b-c", OP_SUB, "a, b, c"},
      {"a-(b-c)", OP_SUB, "b, c, a"},
      {"a^b^c", OP_POW, "a, b, c"},
      {"(x?1+2:3)+4", OP_ADD, "(x?(1+2):3), 4"},
      {"x", OP_ADD, nullptr},
      {"1", OP_ADD, nullptr},
      {"x?a+b:c", OP_ADD, nullptr},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.text);
    TreePtr tree(parsed(c.text));
    ASSERT_TRUE(tree);
    ListPtr operands(get_operands(tree.get(), c.code));
    if (!c.want) {
      EXPECT_EQ(operands, nullptr);
      continue;
    }
    ASSERT_TRUE(operands);
    EXPECT_EQ(listed(operands.get()), c.want);
    EXPECT_EQ(operands->current, operands->first);
    std::uint32_t cells = 0;
    for (Element *e = operands->first; e; e = e->next)
      ++cells;
    EXPECT_EQ(operands->count, cells);
  }
  EXPECT_EQ(get_operands(nullptr, OP_ADD), nullptr);
}

TEST(Order, GetOperandsPointsAtTheTreeItself) {
  TreePtr tree(parsed("a+(b*c)+d"));
  ASSERT_TRUE(tree);
  ListPtr operands(get_operands(tree.get(), OP_ADD));
  ASSERT_TRUE(operands);
  ASSERT_EQ(operands->count, 3u);
  Node *inner = tree->data.op.left;
  EXPECT_EQ(operands->first->node, inner->data.op.left);
  EXPECT_EQ(operands->first->next->node, inner->data.op.right);
  EXPECT_EQ(operands->last->node, tree->data.op.right);
}

// Each row: the formula as parsed, the tree after sort_tree, and the operands
// of the outermost chain afterwards.
const struct {
  const char *text;
  const char *before;
  const char *after;
  const char *operands; // null when the root heads no sum or product
} kSortCases[] = {
    {"b*2*a", "((b*2)*a)", "((2*a)*b)", "2, a, b"},
    {"x+1+(y*3)", "((x+1)+(y*3))", "((1+x)+(3*y))", "1, x, (3*y)"},
    {"3+x+1+2", "(((3+x)+1)+2)", "(((1+2)+3)+x)", "1, 2, 3, x"},
    {"a+(b+c)", "(a+(b+c))", "(c+(a+b))", "a, b, c"},
    {"2*(3*x)", "(2*(3*x))", "(x*(2*3))", "2, 3, x"},
    {"(a-b)*(c-d)*(e+f)", "(((a-b)*(c-d))*(e+f))", "(((e+f)*(c-d))*(a-b))",
     "(e+f), (c-d), (a-b)"},
    {"2+1", "(2+1)", "(1+2)", "1, 2"},
    {"a*3", "(a*3)", "(3*a)", "3, a"},
    {"y+x", "(y+x)", "(x+y)", "x, y"},
    {"a+b+c", "((a+b)+c)", "((a+b)+c)", "a, b, c"},
    {"b-a", "(b-a)", "(b-a)", nullptr},
    {"b/a", "(b/a)", "(b/a)", nullptr},
    {"b^a", "(b^a)", "(b^a)", nullptr},
    {"2E3", "(2E3)", "(2E3)", nullptr},
    {"3-(2+1)", "(3-(2+1))", "(3-(1+2))", nullptr},
    {"1+x+1", "((1+x)+1)", "((1+1)+x)", "1, 1, x"},
    {"x+x+1", "((x+x)+1)", "((1+x)+x)", "1, x, x"},
    {"2*x+1", "((2*x)+1)", "(1+(2*x))", "1, (2*x)"},
    {"a/b+c*d", "((a/b)+(c*d))", "((c*d)+(a/b))", "(c*d), (a/b)"},
    {"a*b+c/d+e*f", "(((a*b)+(c/d))+(e*f))", "(((a*b)+(e*f))+(c/d))",
     "(a*b), (e*f), (c/d)"},
    {"(c+b)*(b+a)", "((c+b)*(b+a))", "((b+c)*(a+b))", "(b+c), (a+b)"},
    {"x?b+a:2*y*1", "(x?(b+a):((2*y)*1))", "(x?(a+b):((1*2)*y))", nullptr},
    {"(a?1:2)+x+(b?3:4)+1", "((((a?1:2)+x)+(b?3:4))+1)",
     "(((1+x)+(a?1:2))+(b?3:4))", "1, x, (a?1:2), (b?3:4)"},
    {"(b?1:2)+(a?3:4)", "((b?1:2)+(a?3:4))", "((b?1:2)+(a?3:4))",
     "(b?1:2), (a?3:4)"},
    {"B+a", "(B+a)", "(B+a)", "B, a"},
    {"a+B", "(a+B)", "(B+a)", "B, a"},
    {"(2^x)*3", "((2^x)*3)", "(3*(2^x))", "3, (2^x)"},
    {"z+(y+(x+w))", "(z+(y+(x+w)))", "(z+(y+(w+x)))", "w, x, y, z"},
};

TEST(Order, SortTreeArrangesSumsAndProducts) {
  for (const auto &c : kSortCases) {
    SCOPED_TRACE(c.text);
    TreePtr tree(parsed(c.text));
    ASSERT_TRUE(tree);
    ASSERT_EQ(bracketed(tree.get()), c.before);
    Node *root = tree.get();
    sort_tree(root);
    EXPECT_EQ(tree.get(), root);
    EXPECT_EQ(bracketed(tree.get()), c.after);
    std::int32_t code =
        tree->type == TYPE_OPERATOR ? tree->data.op.operator_ : INVALID;
    ListPtr operands(get_operands(tree.get(), code));
    if (c.operands)
      EXPECT_EQ(listed(operands.get()), c.operands);
    else if (code == OP_ADD || code == OP_MUL)
      ADD_FAILURE() << "root heads a chain";
  }
}

TEST(Order, SortTreeWorksOnTreesItDidNotParse) {
  const struct {
    const char *what;
    Node *tree;
    const char *after;
  } kCases[] = {
      // NaN takes part in no exchange: 3, NaN, 1 ends as 1, NaN, 3.
      {"NaN among numbers", op('+', op('+', num(3), num(kNaN)), num(1)),
       "((1+nan)+3)"},
      // Letters compare as signed characters: a byte above 127 comes first.
      {"high byte", op('+', var('a'), var('\xe9')), "(\xe9+a)"},
      {"negative numbers", op('*', op('*', num(1), num(-2)), num(-0.5)),
       "((-2*-0.5)*1)"},
      // A zero and a negative zero compare equal; the one met first comes
      // first, and the other zeros of its sign with it.
      {"zeros of both signs",
       op('+', op('+', op('+', num(0), num(-0.0L)), num(0)), num(-1)),
       "(((-1+0)+0)+-0)"},
      {"lone number", num(4), "4"},
      {"lone variable", var('v'), "v"},
      {"conditional alone",
       cond(op('+', var('b'), var('a')), var('c'), op('*', var('e'), var('d'))),
       "((a+b)?c:(d*e))"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    TreePtr tree(c.tree);
    sort_tree(tree.get());
    EXPECT_EQ(bracketed(tree.get()), c.after);
  }
}

TEST(Order, SortTreeTellsWhetherTheTreeHoldsALetter) {
  const struct {
    const char *text;
    bool letters;
    const char *after;
  } kCases[] = {
      {"1+2*3", false, "(1+(2*3))"},
      {"3-(2+1)", false, "(3-(1+2))"},
      {"b+a", true, "(a+b)"},
      {"2*(x-1)", true, "(2*(x-1))"},
      {"(3-2)^(1/y)", true, "((3-2)^(1/y))"},
      {"(1-(2-(3-(b+a))))*2", true, "(2*(1-(2-(3-(a+b)))))"},
      {"(1?2+1:3)+4", false, "(4+(1?(1+2):3))"},
      {"(1?2:3-z)+4", true, "(4+(1?2:(3-z)))"},
      {"z", true, "z"},
      {"-7", false, "(-1*7)"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.text);
    TreePtr tree(parsed(c.text));
    ASSERT_TRUE(tree);
    EXPECT_EQ(sort_tree_has_variables(tree.get()), c.letters);
    EXPECT_EQ(bracketed(tree.get()), c.after);
  }
}

TEST(Order, SortTreeLeavesAnOrderedChainAsItIs) {
  TreePtr tree(parsed("1+2+x+y+(a*b)+(a/b)+(p?q:r)"));
  ASSERT_TRUE(tree);
  ListPtr before(get_operands(tree.get(), OP_ADD));
  std::vector<Node *> slots, contents;
  for (Element *e = before->first; e; e = e->next)
    slots.push_back(e->node);
  std::string text = bracketed(tree.get());
  sort_tree(tree.get());
  EXPECT_EQ(bracketed(tree.get()), text);
  ListPtr after(get_operands(tree.get(), OP_ADD));
  for (Element *e = after->first; e; e = e->next)
    contents.push_back(e->node);
  EXPECT_EQ(contents, slots);
}

} // namespace
} // namespace quorvex
