#include "node.h"

#include "list.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::bracketed;
using test::captured;
using test::cond;
using test::listed;
using test::num;
using test::op;
using test::parsed;
using test::var;

const long double kInf = std::numeric_limits<long double>::infinity();
const long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// The 65-decimal text of a number, made the way the formula text makes it.
std::string fixed65(long double v) {
  std::vector<char> buffer(
      static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.65Lf", v)) + 1);
  std::snprintf(buffer.data(), buffer.size(), "%.65Lf", v);
  return buffer.data();
}

const std::string kZeros65(65, '0');

TEST(Node, OperatorCodesAndCharactersConvertBothWays) {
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

TEST(Node, UnknownCodesGiveHashAndUnknownCharactersGiveInvalid) {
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

TEST(Node, ConstructorsFillTheirPayloadAndLeaveTheTextNull) {
  TreePtr add(new_operator_node('+'));
  EXPECT_EQ(add->type, TYPE_OPERATOR);
  EXPECT_EQ(add->data.op.operator_, OP_ADD);
  EXPECT_EQ(add->data.op.left, nullptr);
  EXPECT_EQ(add->data.op.right, nullptr);
  EXPECT_EQ(add->formula, nullptr);

  TreePtr bad(new_operator_node('#'));
  EXPECT_EQ(bad->type, TYPE_OPERATOR);
  EXPECT_EQ(bad->data.op.operator_, INVALID);

  TreePtr x(new_variable_node('x'));
  EXPECT_EQ(x->type, TYPE_VARIABLE);
  EXPECT_EQ(x->data.name, 'x');
  EXPECT_EQ(x->formula, nullptr);

  TreePtr n(new_number_node(-2.5));
  EXPECT_EQ(n->type, TYPE_NUMBER);
  EXPECT_EQ(n->data.value, -2.5L);
  EXPECT_EQ(n->formula, nullptr);

  Node *c = var('c'), *t = num(1), *f = num(2);
  TreePtr conditional(new_conditional_node(c, t, f));
  EXPECT_EQ(conditional->type, TYPE_CONDITIONAL);
  EXPECT_EQ(conditional->data.con.condition, c);
  EXPECT_EQ(conditional->data.con.true_, t);
  EXPECT_EQ(conditional->data.con.false_, f);
  EXPECT_EQ(conditional->formula, nullptr);
}

TEST(Node, NumberNodeRoundsItsArgumentToDouble) {
  TreePtr n(new_number_node(0.1));
  EXPECT_EQ(n->data.value, static_cast<long double>(0.1));
  EXPECT_NE(n->data.value, 0.1L);
}

TEST(Node, SetChildsChangesOnlyOperatorNodes) {
  TreePtr a(var('a')), b(var('b'));
  TreePtr root(new_operator_node('*'));
  EXPECT_EQ(set_childs(root.get(), a.get(), b.get()), root.get());
  EXPECT_EQ(root->data.op.left, a.get());
  EXPECT_EQ(root->data.op.right, b.get());
  // The previous children are not released: a and b still belong to their
  // TreePtrs, and the sanitizer build would report a double release.
  TreePtr c(var('c'));
  set_childs(root.get(), c.release(), nullptr);
  EXPECT_EQ(root->data.op.right, nullptr);
  EXPECT_EQ(bracketed(root.get()), "(c*null)");

  TreePtr n(num(7)), x(var('x'));
  Node *leaves[] = {n.get(), x.get()};
  for (Node *leaf : leaves) {
    Node before = *leaf;
    EXPECT_EQ(set_childs(leaf, a.get(), b.get()), leaf);
    EXPECT_EQ(leaf->type, before.type);
  }
  EXPECT_EQ(n->data.value, 7.0L);
  EXPECT_EQ(x->data.name, 'x');

  TreePtr choice(cond(var('p'), num(1), num(2)));
  EXPECT_EQ(set_childs(choice.get(), a.get(), b.get()), choice.get());
  EXPECT_EQ(bracketed(choice.get()), "(p?1:2)");
}

TEST(Node, DeletingNullDoesNothing) {
  delete_node(nullptr);
  delete_tree(nullptr);
}

TEST(Node, DeleteTreeReportsAnInvalidNodeAndStillReleasesIt) {
  Node *bad = new_node();
  bad->type = INVALID;
  TreePtr tree(op('+', num(1), bad));
  auto o = captured([&] { tree.reset(); });
  EXPECT_EQ(o.err, "ERROR\n");
  EXPECT_EQ(o.out, "");
}

TEST(Node, CopyTreeIsDeepAndEqual) {
  TreePtr tree(op('+', cond(var('x'), num(1), op('-', var('y'), num(2))),
                  op('*', num(3), var('z'))));
  TreePtr copy(copy_tree(tree.get()));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), tree.get());
  EXPECT_EQ(bracketed(copy.get()), bracketed(tree.get()));
  EXPECT_NE(copy->data.op.left, tree->data.op.left);
  EXPECT_NE(copy->data.op.left->data.con.false_,
            tree->data.op.left->data.con.false_);
  EXPECT_EQ(cmp_trees(copy.get(), tree.get()), 1);
  EXPECT_EQ(copy_tree(nullptr), nullptr);
}

TEST(NodeText, NullTreeHasNoText) {
  EXPECT_FALSE(get_formula(nullptr).has_value());
}

TEST(NodeText, NumbersHaveSixtyFiveDecimals) {
  const struct {
    long double value;
    std::string want;
  } kCases[] = {
      {1, "1." + kZeros65},
      {0.5, "0.5" + std::string(64, '0')},
      {100, "100." + kZeros65},
      {-2.25, "-2.25" + std::string(63, '0')},
      {1e-70L, "0." + kZeros65},
      {0, "0." + kZeros65},
      {-1e-70L, "-0." + kZeros65},
      {-0.0L, "-0." + kZeros65},
      {kInf, "inf"},
      {-kInf, "inf"},
      {LDBL_MAX, fixed65(LDBL_MAX)},
      {-LDBL_MAX, fixed65(-LDBL_MAX)},
      {1.0L / 3, fixed65(1.0L / 3)},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(fixed65(c.value));
    TreePtr n(num(c.value));
    EXPECT_EQ(get_formula(n.get()), c.want);
  }
  // The largest finite value is written out in full, digit by digit.
  EXPECT_EQ(fixed65(LDBL_MAX).size(), 4933u + 66u);
}

TEST(NodeText, TreesBracketOnlyOperatorChildrenOfAnotherOperator) {
  const std::string one = fixed65(1), two = fixed65(2), three = fixed65(3);
  const std::string minus225 = fixed65(-2.25);
  const struct {
    Node *tree;
    std::string want;
  } kCases[] = {
      {op('+', op('*', num(2), var('x')), num(1)), "(" + two + "*x)+" + one},
      {cond(var('x'), num(1), op('-', var('y'), num(2))),
       "(x)?(" + one + "):(y-" + two + ")"},
      {op('-', var('a'), op('-', var('b'), var('c'))), "a-b-c"},
      {op('-', op('-', var('a'), var('b')), var('c')), "a-b-c"},
      {op('^', var('a'), op('^', var('b'), var('c'))), "a^b^c"},
      {op('+', var('a'), op('*', var('b'), var('c'))), "a+(b*c)"},
      {op('*', op('+', var('a'), var('b')), op('+', var('a'), var('b'))),
       "(a+b)*(a+b)"},
      {op('*', op('E', num(2), num(3)), var('x')),
       "(" + two + "E" + three + ")*x"},
      {op('+', var('x'), cond(var('c'), var('a'), var('b'))), "x+(c)?(a):(b)"},
      {op('-', var('x'), num(-2.25)), "x-" + minus225},
      {cond(nullptr, var('a'), var('b')), "()?(a):(b)"},
      {cond(var('c'), nullptr, nullptr), "(c)?():()"},
      {op('#', var('a'), var('b')), "a#b"},
      {op('*', op('#', var('a'), var('b')), var('c')), "(a#b)*c"},
      {var('x'), "x"},
      {op('/', cond(var('p'), op('+', var('a'), var('b')), num(1)),
          op('/', var('q'), var('r'))),
       "(p)?(a+b):(" + one + ")/q/r"},
  };
  for (const auto &c : kCases) {
    TreePtr tree(c.tree);
    SCOPED_TRACE(bracketed(tree.get()));
    EXPECT_EQ(get_formula(tree.get()), c.want);
  }
  TreePtr first(op('+', op('*', num(2), var('x')), num(1)));
  EXPECT_EQ(get_formula(first.get())->size(), 139u);
  TreePtr second(cond(var('x'), num(1), op('-', var('y'), num(2))));
  EXPECT_EQ(get_formula(second.get())->size(), 145u);
}

TEST(NodeText, NodeOfUnknownTypeAddsNothingAndIsReported) {
  Node *bad = new_node();
  bad->type = 42;
  TreePtr tree(op('+', var('a'), bad));
  std::optional<std::string> text;
  auto o = captured([&] { text = get_formula(tree.get()); });
  EXPECT_EQ(text, "a+");
  EXPECT_EQ(o.err, "ERROR\n");

  o = captured([&] { text = get_formula(bad); });
  EXPECT_EQ(text, "");
  EXPECT_EQ(o.err, "ERROR\n");

  // The next text starts afresh.
  TreePtr next(op('*', var('b'), var('c')));
  EXPECT_EQ(get_formula(next.get()), "b*c");
}

TEST(NodeText, UpdateCachesTheTextOfOperatorAndConditionalNodes) {
  TreePtr lone(num(5));
  update(lone.get());
  EXPECT_EQ(lone->formula, nullptr);

  TreePtr sum(op('+', num(1), num(2)));
  update(sum.get());
  ASSERT_NE(sum->formula, nullptr);
  EXPECT_EQ(std::string(sum->formula), *get_formula(sum.get()));
  EXPECT_EQ(sum->data.op.left->formula, nullptr);
  EXPECT_EQ(sum->data.op.right->formula, nullptr);

  TreePtr choice(cond(op('-', var('a'), var('b')), var('x'), num(1)));
  update(choice.get());
  ASSERT_NE(choice->formula, nullptr);
  EXPECT_EQ(std::string(choice->formula), *get_formula(choice.get()));
  ASSERT_NE(choice->data.con.condition->formula, nullptr);
  EXPECT_EQ(std::string(choice->data.con.condition->formula), "a-b");
  EXPECT_EQ(choice->data.con.true_->formula, nullptr);

  // A second update replaces the cached text; the sanitizer build catches
  // the old one if it is not released.
  choice->data.con.condition->data.op.operator_ = OP_MUL;
  update(choice.get());
  EXPECT_EQ(std::string(choice->data.con.condition->formula), "a*b");
}

TEST(NodeOrdering, CmpNodesComparesLeavesOnly) {
  const struct {
    const char *what;
    Node *a, *b;
    int want;
  } kCases[] = {
      {"equal numbers", num(1.5), num(1.5), 1},
      {"different numbers", num(1), num(2), 0},
      {"zeros of both signs", num(-0.0L), num(0), 1},
      {"two NaNs", num(kNaN), num(kNaN), 0},
      {"infinities", num(kInf), num(kInf), 1},
      {"same letter", var('x'), var('x'), 1},
      {"different letters", var('x'), var('y'), 0},
      {"case differs", var('x'), var('X'), 0},
      {"number and variable", num(0), var('\0'), 0},
      {"identical operators", op('+', var('a'), var('b')),
       op('+', var('a'), var('b')), 0},
      {"identical conditionals", cond(var('a'), num(1), num(2)),
       cond(var('a'), num(1), num(2)), 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    TreePtr a(c.a), b(c.b);
    EXPECT_EQ(cmp_nodes(a.get(), b.get()), c.want);
    EXPECT_EQ(cmp_nodes(b.get(), a.get()), c.want);
  }
}

TEST(NodeOrdering, GetParentFindsTheRecordHoldingTheChild) {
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

TEST(NodeOrdering, CmpTreesMatchesOnlyTheSameExpression) {
  const struct {
    const char *what;
    Node *a, *b;
    int want;
  } kCases[] = {
      {"a-(b-c) and (a-b)-c", op('-', var('a'), op('-', var('b'), var('c'))),
       op('-', op('-', var('a'), var('b')), var('c')), 0},
      {"a/(b/c) and (a/b)/c", op('/', var('a'), op('/', var('b'), var('c'))),
       op('/', op('/', var('a'), var('b')), var('c')), 0},
      {"a^(b^c) and (a^b)^c", op('^', var('a'), op('^', var('b'), var('c'))),
       op('^', op('^', var('a'), var('b')), var('c')), 0},
      {"2E(3E4) and (2E3)E4", op('E', num(2), op('E', num(3), num(4))),
       op('E', op('E', num(2), num(3)), num(4)), 0},
      {"a-(b-c) twice", op('-', var('a'), op('-', var('b'), var('c'))),
       op('-', var('a'), op('-', var('b'), var('c'))), 1},
      {"(a-b)-c twice", op('-', op('-', var('a'), var('b')), var('c')),
       op('-', op('-', var('a'), var('b')), var('c')), 1},
      {"(a+b)+c and a+(b+c)", op('+', op('+', var('a'), var('b')), var('c')),
       op('+', var('a'), op('+', var('b'), var('c'))), 1},
      {"(a*b)*c and a*(b*c)", op('*', op('*', var('a'), var('b')), var('c')),
       op('*', var('a'), op('*', var('b'), var('c'))), 1},
      {"a+b and b+a", op('+', var('a'), var('b')), op('+', var('b'), var('a')),
       0},
      {"a+b and a-b", op('+', var('a'), var('b')), op('-', var('a'), var('b')),
       0},
      {"1E-70 and 1E-71", num(1e-70L), num(1e-71L), 0},
      {"1E-70 and 0", num(1e-70L), num(0), 0},
      {"1E-70 twice", num(1e-70L), num(1e-70L), 1},
      {"1E-70*x and 1E-71*x", op('*', num(1e-70L), var('x')),
       op('*', num(1e-71L), var('x')), 0},
      {"1 and the next long double", num(1), num(std::nextafter(1.0L, 2.0L)),
       0},
      {"the two infinities", num(kInf), num(-kInf), 0},
      {"infinity twice", num(kInf), num(kInf), 1},
      {"-0 and 0", num(-0.0L), num(0), 0},
      {"x*-0 and x*0", op('*', var('x'), num(-0.0L)), op('*', var('x'), num(0)),
       0},
      {"0 twice", num(0), num(0), 1},
      {"NaN twice", num(kNaN), num(kNaN), 0},
      {"x+NaN twice", op('+', var('x'), num(kNaN)),
       op('+', var('x'), num(kNaN)), 0},
      {"same conditional", cond(var('x'), num(1), op('+', var('a'), num(2))),
       cond(var('x'), num(1), op('+', var('a'), num(2))), 1},
      {"branches exchanged", cond(var('x'), num(1), num(2)),
       cond(var('x'), num(2), num(1)), 0},
      {"number and variable", num(1), var('x'), 0},
      {"same letter", var('q'), var('q'), 1},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    TreePtr a(c.a), b(c.b);
    EXPECT_EQ(cmp_trees(a.get(), b.get()), c.want);
    EXPECT_EQ(cmp_trees(b.get(), a.get()), c.want);
  }
}

TEST(NodeOrdering, CmpTreesOfATreeAndItsCopyIsOne) {
  TreePtr tree(parsed("2x+(a-(b-c))/(1E-3)^y?p:q-1"));
  ASSERT_TRUE(tree);
  TreePtr copy(copy_tree(tree.get()));
  EXPECT_EQ(cmp_trees(tree.get(), copy.get()), 1);
  EXPECT_EQ(cmp_trees(tree.get(), tree.get()), 1);
}

TEST(NodeOrdering, GetOperandsListsAChainInSlotOrder) {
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

TEST(NodeOrdering, GetOperandsPointsAtTheTreeItself) {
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

TEST(NodeOrdering, SortTreeArrangesSumsAndProducts) {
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

TEST(NodeOrdering, SortTreeWorksOnTreesItDidNotParse) {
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

TEST(NodeOrdering, SortTreeLeavesAnOrderedChainAsItIs) {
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

TEST(NodePrinters, PrintNodeWritesOneToken) {
  Node *bad = new_node();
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
    TreePtr node(c.node);
    SCOPED_TRACE(c.want);
    auto o = captured([&] { print_node(node.get()); });
    EXPECT_EQ(o.out, c.want);
    EXPECT_EQ(o.err, "");
  }
  auto o = captured([] { print_node(nullptr); });
  EXPECT_EQ(o.out, "NULL");
}

TEST(NodePrinters, PrintTreeWritesALinePerNodeAfterItsChildren) {
  Node *bad = new_node();
  bad->type = 99;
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
  auto o = captured([] { print_tree(nullptr); });
  EXPECT_EQ(o.out, "");
}

TEST(NodePrinters, PrintFormulaUsesTheGivenPrecision) {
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

TEST(NodePrinters, PrintFormulaFollowsTheFormulaTextGrammar) {
  Node *bad = new_node();
  bad->type = 55;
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
  auto o = captured([] { print_formula(nullptr, 3); });
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

} // namespace
} // namespace quorvex
