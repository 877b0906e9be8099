// Canonical order of sums and products, and the chain operands.
#include "order.h"

#include "eval.h"
#include "grammar.h"
#include "list.h"
#include "ops.h"
#include "reduce.h"
#include "reference.h"
#include "test_util.h"
#include "walk.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::bracketed;
using test::cond;
using test::kInf;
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

// Random sums and products for the path that sorts short chains on the
// stack: chains of 2 to 12 operands, on both sides of the length where the
// general path takes over, grouped every way, whose operands are numbers
// (NaN, zeros of both signs, repeats), letters, operators of every code,
// many of them of one code, conditionals and chains of the other operator.
class ChainMaker {
public:
  /// Without `letters`, the trees hold no variable.
  explicit ChainMaker(unsigned seed, bool letters = true)
      : rng_(seed), letters_(letters) {}

  // A chain of `operands` operands of `code`, grouped at random.
  Node *chain(char code, std::size_t operands, int depth) {
    std::vector<Node *> parts;
    for (std::size_t i = 0; i < operands; ++i)
      parts.push_back(operand(code, depth));
    while (parts.size() > 1) {
      std::size_t i = pick(parts.size() - 1);
      parts[i] = op(code, parts[i], parts[i + 1]);
      parts.erase(parts.begin() + static_cast<long>(i) + 1);
    }
    return parts[0];
  }

private:
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

  // An operand of a chain of `code`, which is never a node of `code`.
  Node *operand(char code, int depth) {
    static const long double kValues[] = {0,   -0.0L, 1,    2,    2,    -3,
                                          0.5, 7,     kNaN, kInf, -kInf};
    static const char kLetters[] = "abxyZ\xe9";
    static const char kOperators[] = "---//^^E+*";
    char other = code == '+' ? '*' : '+';
    switch (pick(depth < 2 ? 6 : 2)) {
    case 0:
      return num(kValues[pick(std::size(kValues))]);
    case 1: {
      // In place of letters, values whose sums and products round, so
      // that operands in another order give another value.
      static const long double kRounding[] = {0.1L,     1e-19L, -3e19L,
                                              1.0L / 3, 0.7L,   1e4900L};
      if (!letters_)
        return num(kRounding[pick(std::size(kRounding))]);
      return var(kLetters[pick(std::size(kLetters) - 1)]);
    }
    case 2:
    case 3: {
      char c = kOperators[pick(std::size(kOperators) - 1)];
      return op(c == code ? '-' : c, operand(other, depth + 1),
                operand(other, depth + 1));
    }
    case 4:
      return chain(other, 2 + pick(10), depth + 1);
    default:
      return cond(operand(other, depth + 1), operand(other, depth + 1),
                  operand(other, depth + 1));
    }
  }

  std::mt19937 rng_;
  bool letters_;
};

// The records of the tree in pre-order. With the kind of each record, which
// tells how many children follow it, this fixes the tree of a formula
// without empty places.
std::vector<const Node *> records(const Node *root) {
  std::vector<const Node *> out;
  walk<struct RecordsTag>(root,
                          [&out](const Node *n, Event e, const Node *, int) {
                            if (e == ENTER)
                              out.push_back(n);
                            return NEXT;
                          });
  return out;
}

bool holds_letter(const Node *root) {
  for (const Node *n : records(root))
    if (n->type == TYPE_VARIABLE)
      return true;
  return false;
}

// Sorts `tree` (consumed) with `sort`, which tells whether it holds a
// letter, and a copy of it with the general path, and checks that both
// leave the same tree, record for record.
template <typename Sort> void expect_sorted_generally(Node *tree, Sort sort) {
  TreePtr quick(tree);
  TreePtr general(copy_tree(quick.get()));
  // Records are compared by their places before the sort: the number
  // records of a chain keep theirs and trade values, the others move.
  std::map<const Node *, const Node *> twin;
  std::vector<const Node *> from = records(quick.get()),
                            to = records(general.get());
  for (std::size_t i = 0; i < from.size(); ++i)
    twin[from[i]] = to[i];
  SCOPED_TRACE(bracketed(quick.get()));
  bool letters = sort(quick.get());
  EXPECT_EQ(letters, sort_tree_generally(general.get()));
  EXPECT_EQ(letters, holds_letter(quick.get()));
  auto same = [](const Node *x, const Node *y) {
    if (x->type != y->type)
      return false;
    switch (kind_of(x)) {
    case Kind::number:
      return reference::value_bits(x->data.value) ==
             reference::value_bits(y->data.value);
    case Kind::variable:
      return x->data.name == y->data.name;
    case Kind::operator_:
      return x->data.op.operator_ == y->data.op.operator_;
    case Kind::conditional:
    case Kind::invalid:
      break;
    }
    return true;
  };
  from = records(quick.get());
  to = records(general.get());
  ASSERT_EQ(from.size(), to.size());
  for (std::size_t i = 0; i < from.size(); ++i)
    ASSERT_TRUE(twin.at(from[i]) == to[i] && same(from[i], to[i]))
        << "record " << i << "\n"
        << reference::bracketed(quick.get()) << "\n"
        << reference::bracketed(general.get());
}

TEST(Order, ShortChainsSortAsTheGeneralPathDoes) {
  ChainMaker maker(21);
  for (int round = 0; round < 4000; ++round) {
    char code = round % 2 ? '*' : '+';
    std::size_t operands = 2 + static_cast<std::size_t>(round / 2) % 11;
    expect_sorted_generally(maker.chain(code, operands, 0),
                            sort_tree_has_variables);
  }
}

// Sorts every chain below `n` with sort_chain_at, each head before the
// chains among its operands, as evaluation reaches them; `above` is the
// code of the operator whose operand `n` is.
void sort_each_chain_at(Node *n, std::int32_t above = INVALID) {
  if (n->type == TYPE_CONDITIONAL) {
    for (int i = 0; i < 3; ++i)
      sort_each_chain_at(*child_slot(n, i));
    return;
  }
  if (n->type != TYPE_OPERATOR)
    return;
  std::int32_t code = n->data.op.operator_;
  if (code != above && op_of(code)->exchangeable)
    sort_chain_at(n);
  sort_each_chain_at(n->data.op.left, code);
  sort_each_chain_at(n->data.op.right, code);
}

TEST(Order, ChainsSortedOneAtATimeSortAsTheGeneralPathDoes) {
  // Mostly chains of three operands, both groupings, which have a path of
  // their own, and the lengths around them; their operands hold NaN,
  // zeros of both signs, infinities, repeats, letters, operators of one
  // code and conditionals, and chains of the other code of every length.
  ChainMaker maker(23);
  for (int round = 0; round < 6000; ++round) {
    char code = round % 2 ? '*' : '+';
    static const std::size_t kOperands[] = {3, 3, 3, 2, 4, 5};
    std::size_t operands = kOperands[static_cast<std::size_t>(round / 2) % 6];
    expect_sorted_generally(maker.chain(code, operands, 0), [](Node *tree) {
      sort_each_chain_at(tree);
      return holds_letter(tree);
    });
  }
}

// Whether `inner` is `outer` or lies below it.
bool holds_record(const Node *outer, const Node *inner) {
  for (const Node *n : records(outer))
    if (n == inner)
      return true;
  return false;
}

TEST(Order, ChainsInOrderAlreadySortOneAtATimeAsTheGeneralPathDoes) {
  // Long chains put into canonical order first, as evaluation mostly meets
  // them, then left so or disturbed once: a number's value or a letter
  // changed, as substitution changes them, or two records exchanged with
  // what hangs below them, an operator among them. Each chain is then
  // judged in order or not, and only the sorted one left as it is.
  ChainMaker maker(24);
  std::mt19937 rng(25);
  auto pick = [&rng](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  static const long double kValues[] = {0, -0.0L, 1,    2,    -3,
                                        7, kNaN,  kInf, -kInf};
  static const char kLetters[] = "abxyZ";
  for (int round = 0; round < 3000; ++round) {
    char code = round % 2 ? '*' : '+';
    std::size_t operands = 4 + static_cast<std::size_t>(round / 2) % 37;
    Node *tree = maker.chain(code, operands, 0);
    sort_tree_generally(tree);
    std::vector<const Node *> all = records(tree);
    auto *n = const_cast<Node *>(all[pick(all.size())]);
    switch (round % 3) {
    case 0:
      break;
    case 1:
      if (n->type == TYPE_NUMBER)
        n->data.value = kValues[pick(std::size(kValues))];
      else if (n->type == TYPE_VARIABLE)
        n->data.name = kLetters[pick(std::size(kLetters) - 1)];
      break;
    default: {
      auto *m = const_cast<Node *>(all[pick(all.size())]);
      if (!holds_record(n, m) && !holds_record(m, n))
        std::swap(*n, *m);
    }
    }
    expect_sorted_generally(tree, [](Node *t) {
      sort_each_chain_at(t);
      return holds_letter(t);
    });
  }
}

// Checks calculate_sorted_and_delete on `tree`, a tree without variables
// that it consumes, against the sort it restates: the value of a sorted
// copy, and the value that reduction folds another copy to, bit for bit.
void expect_sorted_value(Node *tree) {
  TreePtr sorted(copy_tree(tree)), reduced(copy_tree(tree));
  SCOPED_TRACE(reference::bracketed(tree));
  sort_tree(sorted.get());
  reduce(reduced.get());
  std::string want = reference::value_bits(calculate_parse_tree(sorted.get()));
  EXPECT_EQ(reference::value_bits(calculate_parse_tree(reduced.get())), want);
  EXPECT_EQ(reference::value_bits(calculate_sorted_and_delete(tree)), want);
}

TEST(Order, EvaluationSortsChainsAsTheSortDoes) {
  // Chains short and long of both codes, grouped every way, with NaN,
  // signed zeros, infinities, repeated values, operators of one code and
  // conditionals among their operands, and chains of the other code
  // inside; each also under a difference, as a chain head that is not the
  // root.
  ChainMaker maker(22, false);
  for (int round = 0; round < 6000; ++round) {
    char code = round % 2 ? '*' : '+';
    std::size_t operands = 2 + static_cast<std::size_t>(round / 2) % 11;
    Node *tree = maker.chain(code, operands, 0);
    if (round % 3 == 0)
      tree = op('-', num(0.5), tree);
    else if (round % 3 == 1)
      tree = cond(num(round % 4 ? 1 : 0), tree, maker.chain(code, 3, 1));
    expect_sorted_value(tree);
  }
}

TEST(Order, EvaluationSortsParsedChainsAsTheSortDoes) {
  // Formulas as the parser builds them: minus signs as products by -1,
  // E numbers, powers, conditionals, groups on either side of a chain.
  const char *const kTexts[] = {
      "3+1+2",
      "2*-3*-1.5^2*4",
      "-94.97+7^-1-(7^3*-2^2)*1.5^3/16",
      "15*(4.6E3/(9+6.2)+593*-(77.95*-9.1E1)*32.02)/43",
      "(1+2)+(3+(4+5))+0.1",
      "0.1+(0.2+0.3)+(1E-20+1)",
      "(0/0)+1+(1/0)+(-1/0)+-0",
      "1-(2?3+1E-19+1:4)*(0?1:1E-19+1+1)",
      "2^(1+0.1+0.2)*3^(3*0.1*0.7)*(1+1E-19+1E-19)",
      "(1E-19+1-1)*(3*0.1)*(0.7*3)",
  };
  for (const char *text : kTexts) {
    bool letters = true;
    Node *tree = parse(std::string_view(text), letters);
    ASSERT_TRUE(tree) << text;
    EXPECT_FALSE(letters) << text;
    expect_sorted_value(tree);
  }
}

} // namespace
} // namespace quorvex
