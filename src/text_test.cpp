// Formula text and the tree equality built on it.
#include "text.h"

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
using test::captured;
using test::cond;
using test::kInf;
using test::kNaN;
using test::num;
using test::op;
using test::parsed;
using test::var;

// The 65-decimal text of a number, made the way the formula text makes it.
std::string fixed65(long double v) {
  // The first call writes nothing and returns the length without the terminator, hence the added
  // one: for 1 that is 67 characters, so 68 bytes.
  std::vector<char> buffer(
      static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.65Lf", v)) + 1);
  std::snprintf(buffer.data(), buffer.size(), "%.65Lf", v);
  return buffer.data();
}

const std::string kZeros65(65, '0');

TEST(Text, NullTreeHasNoText) {
  EXPECT_FALSE(get_formula(nullptr).has_value());
}

// The text loses what does not fit in 65 decimals: 1e-70 reads as zero, though -1e-70 keeps its
// minus sign, and both infinities read alike. Equality of trees therefore cannot rest on this
// string. LDBL_MAX needs far more than the 128 bytes of the first buffer in append_number, so its
// rows take the path that allocates.
TEST(Text, NumbersHaveSixtyFiveDecimals) {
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

// Brackets go round an operator whose parent is an operator of another code, so a-(b-c) and
// (a-b)-c both read a-b-c. A conditional brackets its three parts but gets none round itself, as
// in x+(c)?(a):(b), and an empty part leaves its brackets empty.
TEST(Text, TreesBracketOnlyOperatorChildrenOfAnotherOperator) {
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
  // One opening bracket, 67 characters for 2, four for *x)+ and 67 for 1 make 139.
  EXPECT_EQ(get_formula(first.get())->size(), 139u);
  TreePtr second(cond(var('x'), num(1), op('-', var('y'), num(2))));
  EXPECT_EQ(get_formula(second.get())->size(), 145u);
}

// The visitor reports the invalid node and returns true, so the walk goes on. The plus comes from
// BETWEEN, before the right child is entered, which is why a+ is left.
TEST(Text, NodeOfUnknownTypeAddsNothingAndIsReported) {
  Node *bad = new_node();
  bad->type = 42;
  TreePtr tree(op('+', var('a'), bad));
  std::optional<std::string> text;
  auto o = captured([&] { text = get_formula(tree.get()); });
  EXPECT_EQ(text, "a+");
  EXPECT_EQ(o.err, "ERROR\n");

  // The node still belongs to the tree above and is borrowed here; a TreePtr of its own would
  // release it twice.
  o = captured([&] { text = get_formula(bad); });
  EXPECT_EQ(text, "");
  EXPECT_EQ(o.err, "ERROR\n");

  // The next text starts afresh.
  TreePtr next(op('*', var('b'), var('c')));
  EXPECT_EQ(get_formula(next.get()), "b*c");
}

// update works on LEAVE and passes over nodes without children, so a leaf caches nothing, even as
// the root. Each cached text is built with its own node as the root and so carries no brackets
// from the parent: the condition caches a-b, not (a-b).
TEST(Text, UpdateCachesTheTextOfOperatorAndConditionalNodes) {
  TreePtr lone(num(5));
  update(lone.get());
  EXPECT_EQ(formula_of(lone.get()), nullptr);

  TreePtr sum(op('+', num(1), num(2)));
  update(sum.get());
  // Building a std::string from a null pointer is undefined, so the test must end here if nothing
  // was cached.
  ASSERT_NE(formula_of(sum.get()), nullptr);
  EXPECT_EQ(std::string(formula_of(sum.get())), *get_formula(sum.get()));
  EXPECT_EQ(formula_of(sum->data.op.left), nullptr);
  EXPECT_EQ(formula_of(sum->data.op.right), nullptr);

  TreePtr choice(cond(op('-', var('a'), var('b')), var('x'), num(1)));
  update(choice.get());
  ASSERT_NE(formula_of(choice.get()), nullptr);
  EXPECT_EQ(std::string(formula_of(choice.get())), *get_formula(choice.get()));
  ASSERT_NE(formula_of(choice->data.con.condition), nullptr);
  EXPECT_EQ(std::string(formula_of(choice->data.con.condition)), "a-b");
  EXPECT_EQ(formula_of(choice->data.con.true_), nullptr);

  // A second update replaces the cached text; the sanitizer build catches
  // the old one if it is not released.
  choice->data.con.condition->data.op.operator_ = OP_MUL;
  update(choice.get());
  EXPECT_EQ(std::string(formula_of(choice->data.con.condition)), "a*b");
}

// cmp_nodes uses plain ==, so -0 equals 0 and infinity equals itself, while two NaNs differ;
// cmp_trees is stricter about the sign of zero. Nodes with children give 0 even when identical, so
// a 0 does not mean that two sub-trees differ.
TEST(Text, CmpNodesComparesLeavesOnly) {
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

// 1E-70 against 1E-71 is settled by compare_shapes at the differing leaf, though both print as
// zero. In (a+b)+c against a+(b+c) an operator meets a leaf, so the tokens decide, and both sides
// give a+b+c. For a-(b-c) the tokens keep the brackets, since minus is not associative, and differ
// from a-b-c at the third token.
TEST(Text, CmpTreesMatchesOnlyTheSameExpression) {
  // A NaN leaves the shapes unsure and the token comparison then refuses it, so x+NaN does not
  // equal its twin.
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

// A random tree over few leaves and operators, so that two of them are
// often alike or differ in one place; empty places and NaNs included.
Node *random_tree(std::mt19937 &rng, int budget) {
  // Of ten picks, 0 to 2 give a letter, 3 to 8 a number from this table and 9 an empty place, so
  // the table must keep six entries to match pick - 3.
  static const long double kLeaves[] = {0, -0.0L, 1, 2, kNaN, kInf};
  // Stopping at a budget of 1 bounds the recursion and keeps the divisor budget - 1 below from
  // being zero.
  if (budget <= 1 || rng() % 4 == 0) {
    auto pick = static_cast<unsigned>(rng() % 10);
    if (pick < 3)
      return var("xyz"[pick]);
    if (pick < 9)
      return num(kLeaves[pick - 3]);
    return nullptr;
  }
  if (rng() % 8 == 0)
    return cond(random_tree(rng, budget / 3), random_tree(rng, budget / 3),
                random_tree(rng, budget / 3));
  static const std::string kOps = "+-*/^";
  // Half of the draws choose between plus and minus alone, so operators nested in their own code,
  // where associativity decides, are frequent: plus and minus come up about 35 percent of the time
  // each, the other three about 10.
  char c = kOps[rng() % (rng() % 2 ? 2 : kOps.size())];
  // The left share runs from 1 to budget - 1, so both sides get at least 1 and together use the
  // whole budget: 5 splits into anything from 1 and 4 to 4 and 1.
  int left = 1 + static_cast<int>(rng() % static_cast<unsigned>(budget - 1));
  return op(c, random_tree(rng, left), random_tree(rng, budget - left));
}

TEST(Text, CmpTreesMatchesTheComparisonOfTokens) {
  // The walk over both shapes settles most pairs; the tokens are what
  // equality means.
  std::mt19937 rng(19);
  std::vector<TreePtr> trees;
  // Each pass adds a tree and its twin side by side, the first at an even index, which makes 3000
  // trees.
  for (int i = 0; i < 1500; ++i) {
    unsigned seed = static_cast<unsigned>(rng());
    std::mt19937 first(seed), again(seed);
    int budget = 1 + static_cast<int>(rng() % 14);
    trees.emplace_back(random_tree(first, budget));
    // The same draws give the same tree, until the copy's generator is
    // nudged, which changes it from some place on.
    if (rng() % 2)
      again.discard(1 + rng() % 5);
    trees.emplace_back(random_tree(again, budget));
  }
  int alike = 0;
  // The distance from i to j grows from d to 4d + 1, giving 0, 1, 5, 21, 85, 341 and 1365.
  // Distance 1 from an even i pairs a tree with its twin; the larger ones pair trees of different
  // passes, without going through all 4.5 million pairs.
  for (std::size_t i = 0; i < trees.size(); ++i)
    for (std::size_t j = i; j < trees.size(); j += 1 + (j - i) * 3) {
      SCOPED_TRACE(bracketed(trees[i].get()) + " vs " +
                   bracketed(trees[j].get()));
      // The token comparison is the reference. No result is assumed even where i equals j, since a
      // tree with a NaN in it does not equal itself.
      int want = cmp_tokens(trees[i].get(), trees[j].get());
      ASSERT_EQ(cmp_trees(trees[i].get(), trees[j].get()), want);
      ASSERT_EQ(cmp_trees(trees[j].get(), trees[i].get()), want);
      alike += i != j && want;
    }
  // Distinct trees that are alike occur often enough to mean something.
  EXPECT_GT(alike, 300);
}

// cmp_trees has no shortcut for equal pointers, so the last check walks the tree against itself,
// which gives 1 for a tree without a NaN.
TEST(Text, CmpTreesOfATreeAndItsCopyIsOne) {
  TreePtr tree(parsed("2x+(a-(b-c))/(1E-3)^y?p:q-1"));
  ASSERT_TRUE(tree);
  TreePtr copy(copy_tree(tree.get()));
  EXPECT_EQ(cmp_trees(tree.get(), copy.get()), 1);
  EXPECT_EQ(cmp_trees(tree.get(), tree.get()), 1);
}

} // namespace
} // namespace quorvex
