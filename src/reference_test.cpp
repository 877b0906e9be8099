// The fast parser, ordering, comparison and reduction must give exactly what
// their plain recursive versions give. Both run on many random formulas.
#include "reference.h"

#include "eval.h"
#include "grammar.h"
#include "ops.h"
#include "order.h"
#include "reduce.h"
#include "substitute.h"
#include "test_util.h"
#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace {

// Random formulas that exercise what reduction looks at: long sums and
// products, repeated letters, simple products (2x), zeros and ones, signed
// zeros, NaN and infinities, and every other construct of the grammar.
class FormulaMaker {
public:
  explicit FormulaMaker(unsigned seed) : rng_(seed) {}

  std::string formula(int budget) {
    budget_ = budget;
    return expression(0);
  }

private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string letter(bool upper = true) {
    return std::string(1, "abxyE"[pick(upper && pick(4) == 0 ? 5 : 4)]);
  }

  std::string number() {
    static const char *const kNumbers[] = {
        "0",  "1",     "2",     "3",      "0.5",   "1.25",
        "10", "7",     "2,5",   "1E2",    "1E-3",  "0.1",
        "-0", "(0/0)", "(1/0)", "(-1/0)", "1E-70", "1E-71"};
    return kNumbers[pick(sizeof kNumbers / sizeof *kNumbers)];
  }

  std::string factor(int depth) {
    --budget_;
    switch (pick(depth > 6 || budget_ <= 0 ? 3 : 7)) {
    case 0:
      return number();
    case 1:
      return letter();
    case 2: // an implicit product, bracketed so that it may stand anywhere
      return "(" + std::to_string(pick(5)) + letter(false) +
             (pick(4) ? "" : letter()) + ")";
    case 3:
      return "(" + expression(depth + 1) + ")";
    case 4:
      return "-" + factor(depth + 1);
    case 5:
      return factor(depth + 1) + "^" + std::to_string(pick(3));
    default:
      return "(" + expression(depth + 1) + "?" + expression(depth + 1) + ":" +
             expression(depth + 1) + ")";
    }
  }

  // The binary operators of the table but those of the tightest level,
  // which factor() writes with small exponents; the exchangeable ones, which
  // reduction gathers, come three times as often.
  static std::string chain_operators() {
    std::string ops;
    for (char c : test::operator_characters(true)) {
      const Op *o = op_for(c);
      if (o->level == LEVEL_POWER)
        continue;
      ops.append(o->exchangeable ? 3 : 1, c);
    }
    return ops;
  }

  std::string expression(int depth) {
    static const std::string kOps = chain_operators();
    std::string text = factor(depth);
    int terms = depth == 0 ? 1 + pick(40) : pick(4);
    for (int i = 0; i < terms && budget_ > 0; ++i) {
      text += kOps[static_cast<std::size_t>(pick(int(kOps.size())))];
      text += factor(depth);
    }
    return text;
  }

  std::mt19937 rng_;
  int budget_ = 0;
};

bool same_number(long double a, long double b, bool any_zero) {
  if (any_zero && a == 0 && b == 0)
    return true;
  return std::memcmp(&a, &b, 10) == 0;
}

// Structural equality; numbers match bit for bit, or as any zero when the
// sign of a zero cannot be told by what follows.
bool same_tree(const Node *a, const Node *b, bool any_zero = false) {
  std::vector<std::pair<const Node *, const Node *>> todo{{a, b}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (!x || !y) {
      if (x != y)
        return false;
      continue;
    }
    if (x->type != y->type)
      return false;
    switch (x->type) {
    case TYPE_NUMBER:
      if (!same_number(x->data.value, y->data.value, any_zero))
        return false;
      break;
    case TYPE_VARIABLE:
      if (x->data.name != y->data.name)
        return false;
      break;
    case TYPE_OPERATOR:
      if (x->data.op.operator_ != y->data.op.operator_)
        return false;
      todo.push_back({x->data.op.left, y->data.op.left});
      todo.push_back({x->data.op.right, y->data.op.right});
      break;
    case TYPE_CONDITIONAL:
      todo.push_back({x->data.con.condition, y->data.con.condition});
      todo.push_back({x->data.con.true_, y->data.con.true_});
      todo.push_back({x->data.con.false_, y->data.con.false_});
      break;
    }
  }
  return true;
}

std::vector<std::string> random_formulas(unsigned seed, int count, int budget) {
  FormulaMaker maker(seed);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i)
    out.push_back(maker.formula(1 + i % budget));
  return out;
}

TEST(Reference, ParserMatchesRecursiveParser) {
  std::vector<std::string> texts = random_formulas(1, 400, 60);
  // Damaged texts reach every diagnostic.
  for (std::size_t i = 0; i < texts.size(); i += 3)
    texts.push_back(texts[i].substr(0, texts[i].size() / 2) +
                    ")(?:+-E.,"[i % 9] + texts[i].substr(texts[i].size() / 2));
  for (const std::string &text : texts) {
    SCOPED_TRACE(text);
    testing::internal::CaptureStdout();
    TreePtr fast(parse(text));
    std::string fast_out = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    TreePtr slow(reference::parse(text.c_str()));
    std::string slow_out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fast_out, slow_out);
    ASSERT_TRUE(same_tree(fast.get(), slow.get()));
    if (fast) {
      EXPECT_EQ(*get_formula(fast.get()), reference::get_formula(slow.get()));
    }
  }
}

// Sorts `fast` and a copy of it with both sorts and expects the same tree;
// zeros of both signs match as any zero when `any_zero`.
void expect_tree_sorted_alike(TreePtr fast, bool any_zero) {
  ASSERT_TRUE(fast);
  TreePtr slow(copy_tree(fast.get()));
  sort_tree(fast.get());
  reference::sort_tree(slow.get());
  ASSERT_TRUE(same_tree(fast.get(), slow.get(), any_zero))
      << reference::bracketed(fast.get()) << "\n"
      << reference::bracketed(slow.get());
}

TEST(Reference, SortMatchesExchangeSorts) {
  for (const std::string &text : random_formulas(2, 600, 120)) {
    SCOPED_TRACE(text);
    expect_tree_sorted_alike(TreePtr(parse(text)), true);
    if (HasFatalFailure())
      return;
  }
}

// Sorts the tree of `text` with both sorts and expects the same tree, signed
// zeros and all.
void expect_sorted_alike(const std::string &text) {
  expect_tree_sorted_alike(TreePtr(parse(text)), false);
}

// Long chains of numbers with many distinct values, which the sort orders
// by the bits of the values: zeros of both signs among them in every order,
// infinities, subnormals, values a rounding apart, NaNs that stay put, and
// letters between them; grouped every way.
TEST(Reference, ManyDistinctNumbersSortAsTheExchangeSorts) {
  const long double kTiny = std::numeric_limits<long double>::denorm_min();
  const long double kValues[] = {
      0,
      -0.0L,
      1,
      -1,
      1 + std::numeric_limits<long double>::epsilon(),
      1 - std::numeric_limits<long double>::epsilon(),
      kTiny,
      -kTiny,
      3 * kTiny,
      std::numeric_limits<long double>::min(),
      std::numeric_limits<long double>::max(),
      -std::numeric_limits<long double>::max(),
      test::kInf,
      -test::kInf,
      test::kNaN,
      0.1L,
      -0.1L,
      1e300L,
      -1e-300L,
      2,
      2};
  std::mt19937 rng(19);
  for (int round = 0; round < 300; ++round) {
    std::vector<Node *> parts;
    std::size_t count = 9 + rng() % 200;
    for (std::size_t i = 0; i < count; ++i)
      parts.push_back(rng() % 8 == 0
                          ? test::var("abxy"[rng() % 4])
                          : test::num(kValues[rng() % std::size(kValues)]));
    char code = round % 2 ? '*' : '+';
    while (parts.size() > 1) {
      std::size_t i = rng() % (parts.size() - 1);
      parts[i] = test::op(code, parts[i], parts[i + 1]);
      parts.erase(parts.begin() + static_cast<long>(i) + 1);
    }
    // The exchange sorts of every sub-chain may leave zeros of both signs
    // in another order; the next test holds that order.
    expect_tree_sorted_alike(TreePtr(parts[0]), true);
    if (HasFatalFailure())
      return;
  }
}

// A long chain's numbers take their places as a stable sort of their values
// leaves them: zeros of both signs in the order of their slots.
TEST(Reference, ManyDistinctNumbersKeepTheOrderOfZeros) {
  const long double kValues[] = {0, -0.0L, 0,     3, -3, 1e-4000L, -test::kInf,
                                 7, 0.5L,  -0.5L, 9, 11, -12};
  std::mt19937 rng(20);
  for (int round = 0; round < 100; ++round) {
    std::vector<long double> values;
    for (std::size_t i = 0, n = 9 + rng() % 300; i < n; ++i)
      values.push_back(kValues[rng() % std::size(kValues)]);
    Node *tree = test::num(values[0]);
    for (std::size_t i = 1; i < values.size(); ++i)
      tree = test::op('+', tree, test::num(values[i]));
    TreePtr sorted(tree);
    sort_tree(sorted.get());
    std::stable_sort(values.begin(), values.end());
    ListPtr operands(get_operands(sorted.get(), OP_ADD));
    std::size_t i = 0;
    for (Element *e = operands->first; e; e = e->next, ++i)
      ASSERT_TRUE(same_number(e->node->data.value, values[i], false))
          << "place " << i;
    EXPECT_EQ(i, values.size());
  }
}

TEST(Reference, OperatorsOfOneCodeKeepTheExchangeOrder) {
  // Sums of differences, quotients and powers in every nesting, where only
  // the order of equal codes tells the sorts apart.
  const char *const kParts[] = {"(a-b)", "(c/d)", "(e^f)", "(g-h)", "(x*y)",
                                "(a/c)", "(b^d)", "(1-x)", "(y-1)"};
  std::mt19937 rng(3);
  for (int round = 0; round < 500; ++round) {
    std::string text = kParts[rng() % 9];
    int terms = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < terms; ++i) {
      bool nest = rng() % 4 == 0;
      text = nest ? kParts[rng() % 9] + std::string("+(") + text + ")"
                  : text + "+" + kParts[rng() % 9];
    }
    SCOPED_TRACE(text);
    expect_sorted_alike(text);
    if (HasFatalFailure())
      return;
  }
}

// A sum (or product) of operands of every other code, in which bracketed
// sub-sums of any length stand left, right or on both sides of a chain
// node, so that sorted sequences of all lengths meet in every order.
std::string grouped_chain(std::mt19937 &rng, char op, int budget) {
  static const char *const kSumParts[] = {"(a-b)", "(c/d)", "(e^f)", "(x*y)",
                                          "(1-x)", "2E3",   "(y/2)"};
  static const char *const kProductParts[] = {"(a-b)", "(c/d)", "(e^f)",
                                              "(x+y)", "(1-x)", "(y/2)"};
  std::string text;
  int terms = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < terms; ++i) {
    if (i)
      text += op;
    if (budget > 1 && rng() % 3 == 0) {
      int part = 1 + static_cast<int>(rng() % static_cast<unsigned>(budget));
      text += "(" + grouped_chain(rng, op, part) + ")";
      budget -= part;
    } else {
      text += op == '+' ? kSumParts[rng() % 7] : kProductParts[rng() % 6];
      --budget;
    }
  }
  return text;
}

TEST(Reference, SumsAndProductsOfGroupsKeepTheExchangeOrder) {
  std::mt19937 rng(8);
  for (int round = 0; round < 600; ++round) {
    char op = round % 3 == 2 ? '*' : '+';
    std::string text = grouped_chain(rng, op, 4 + round % 150);
    SCOPED_TRACE(text);
    expect_sorted_alike(text);
    if (HasFatalFailure())
      return;
  }
}

TEST(Reference, LongChainsOfLettersAndNumbersSortLikeTheReference) {
  // Past the length up to which short chains are sorted record by record.
  std::mt19937 rng(10);
  for (int round = 0; round < 60; ++round) {
    std::string text;
    int terms = 20 + static_cast<int>(rng() % 200);
    for (int i = 0; i < terms; ++i) {
      if (i)
        text += round % 2 ? "*" : "+";
      if (rng() % 3)
        text += "qwertyZAx"[rng() % 9];
      else
        text += std::to_string(rng() % 50) + (rng() % 2 ? ".5" : "");
    }
    SCOPED_TRACE(text);
    expect_sorted_alike(text);
    if (HasFatalFailure())
      return;
  }
}

TEST(Reference, TreeComparisonMatchesExactTexts) {
  std::vector<std::string> texts = random_formulas(4, 300, 12);
  std::vector<TreePtr> trees;
  for (const std::string &text : texts) {
    trees.emplace_back(parse(text));
    trees.emplace_back(parse(text));
    reduce(trees.back().get());
  }
  for (std::size_t i = 0; i < trees.size(); ++i)
    for (std::size_t j = i; j < trees.size(); j += 1 + j % 7) {
      SCOPED_TRACE(reference::bracketed(trees[i].get()) + " vs " +
                   reference::bracketed(trees[j].get()));
      ASSERT_EQ(cmp_trees(trees[i].get(), trees[j].get()),
                reference::cmp_trees(trees[i].get(), trees[j].get()));
    }
}

// Runs the whole pipeline with one reduction and substitution or the other
// and returns what it printed and the value's bits.
std::string
run_pipeline(const std::string &text, const std::string &answers,
             void (*reduction)(Node *),
             bool (*substitution)(Node **, std::FILE *) = replace_variables) {
  TreePtr tree(parse(text));
  if (!tree)
    return "no tree";
  reduction(tree.get());
  std::string after_first = reference::bracketed(tree.get());
  std::FILE *in =
      fmemopen(const_cast<char *>(answers.data()), answers.size(), "r");
  Node *root = tree.get();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  bool answered = substitution(&root, in);
  std::string prompts = testing::internal::GetCapturedStdout() + "|" +
                        testing::internal::GetCapturedStderr();
  std::fclose(in);
  if (!answered)
    return after_first + "|" + prompts + "|unanswered";
  reduction(root);
  std::string after_second = reference::bracketed(root);
  long double value = calculate_parse_tree(root);
  char shown[64];
  std::snprintf(shown, sizeof shown, "%Lg/", value);
  return after_first + "|" + prompts + "|" + after_second + "|" + shown +
         reference::value_bits(value);
}

// Random formulas, then like terms in quantity: lone letters, simple
// products, both.
std::vector<std::string> reduction_formulas() {
  std::vector<std::string> texts = random_formulas(5, 800, 150);
  std::mt19937 rng(6);
  for (int round = 0; round < 304; ++round) {
    std::string text;
    // The last rounds are a few hundred terms long; the plain reduction
    // takes cubic time on them, so there are only a few.
    int terms = round < 300 ? 2 + static_cast<int>(rng() % 60)
                            : 150 + static_cast<int>(rng() % 100);
    for (int i = 0; i < terms; ++i) {
      if (i)
        text += rng() % 8 ? "+" : "-";
      switch (rng() % 4) {
      case 0:
        text += "abxy"[rng() % 4];
        break;
      case 1:
        text += std::to_string(rng() % 4) + "abxy"[rng() % 4];
        break;
      case 2:
        text += "abxy"[rng() % 4] + std::string("*") + "0123"[rng() % 4];
        break;
      default:
        text += std::to_string(rng() % 3);
      }
    }
    texts.push_back(text);
  }
  return texts;
}

// The plain reduction is slow, above all under the sanitizers: the table is
// cut into slices, each taking every kReductionSlices-th formula, that the
// test runner can run side by side.
constexpr int kReductionSlices = 8;

class ReferenceReduction : public testing::TestWithParam<int> {};

TEST_P(ReferenceReduction, MatchesPlainReduction) {
  const std::string kAnswers = "2\n-0\n0\n1\n3.5\n0\n1E-70\n-2\n1\n";
  static const std::vector<std::string> texts = reduction_formulas();
  for (auto i = static_cast<std::size_t>(GetParam()); i < texts.size();
       i += kReductionSlices) {
    const std::string &text = texts[i];
    SCOPED_TRACE(text);
    std::string fast = run_pipeline(text, kAnswers, reduce);
    std::string slow = run_pipeline(text, kAnswers, reference::reduce);
    ASSERT_EQ(fast, slow);
  }
}

INSTANTIATE_TEST_SUITE_P(Slices, ReferenceReduction,
                         testing::Range(0, kReductionSlices));

// A sum of lone letters, simple products and other terms, in which
// bracketed sub-sums and conditionals that resolve into sums stand on
// either side of chain nodes, so that like terms meet across them.
std::string like_term_groups(std::mt19937 &rng, int budget) {
  static const char *const kTerms[] = {"x",     "2x",   "y",  "3y",    "x*3",
                                       "a",     "0.5a", "b",  "2b",    "(x*y)",
                                       "(y-1)", "1",    "-x", "(a/2)", "4"};
  std::string text;
  int terms = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < terms; ++i) {
    if (i)
      text += rng() % 6 ? "+" : "-";
    if (budget > 1 && rng() % 3 == 0) {
      int part = 1 + static_cast<int>(rng() % static_cast<unsigned>(budget));
      std::string group = like_term_groups(rng, part);
      switch (rng() % 4) {
      case 0:
        text += "(1?" + group + ":x)";
        break;
      case 1:
        text += "(0?y:" + group + ")";
        break;
      default:
        text += "(" + group + ")";
      }
      budget -= part;
    } else {
      text += kTerms[rng() % 15];
      --budget;
    }
  }
  return text;
}

TEST(Reference, SumsOfGroupsGatherLikeTheReference) {
  const std::string kAnswers = "2\n3\n0.5\n-1\n7\n";
  std::mt19937 rng(9);
  for (int round = 0; round < 500; ++round) {
    std::string text = like_term_groups(rng, 3 + round % 60);
    if (round % 5 == 4) // a product of such sums
      text = "(" + text + ")*(" + like_term_groups(rng, 20) + ")*(" +
             like_term_groups(rng, 10) + ")";
    SCOPED_TRACE(text);
    std::string fast = run_pipeline(text, kAnswers, reduce);
    std::string slow = run_pipeline(text, kAnswers, reference::reduce);
    ASSERT_EQ(fast, slow);
  }
}

TEST(Reference, SubstitutionMatchesPlainSubstitution) {
  // Answers that bring in letters asked later in the pass, earlier, the
  // letter itself, and letters not yet in the formula, before numbers end
  // every chain of questions.
  const char *const kAnswers[] = {
      "y+1\nb\n2\nx\n3*a\n1\n0\n2\n5\n7\n1\n2\n3\n4\n",
      "z\nx+x\n2a\n1\n\n4\ny^2\n3\n2\n1\n0\n1\n2\n",
      "a*b\nc\n1,5\nE\n2\n-1\n3\n", "x\nx\nx\n2\n1\n1\n1\n1\n1\n",
      // Trees that grow pass after pass, with the letter itself or the next.
      "x+1\nx+1\nx*x\nx+1\n2\n1\n1\n1\n",
      "b+1\nc+y\na+1\nb*2\nx+a\n1\n2\n3\n4\n5\n"};
  std::vector<std::string> texts = random_formulas(7, 400, 40);
  for (const char *f : {"x", "x+y", "b*(a+b)", "a+(b*x)", "x?y:z", "2x+3y+x",
                        "x*x*y", "(a-b)/(b-a)+E", "x*y", "a", "x/2+x/3+y"})
    texts.push_back(f);
  for (const std::string &text : texts)
    for (const char *answers : kAnswers) {
      SCOPED_TRACE(text + " with " + answers);
      std::string fast = run_pipeline(text, answers, reduce);
      std::string slow = run_pipeline(text, answers, reference::reduce,
                                      reference::replace_variables);
      ASSERT_EQ(fast, slow);
    }
}

// The formulas of the reduction's tests, random formulas and sums of
// groups, for the tests of what reduction tells and substitution asks.
std::vector<std::string> asking_formulas(unsigned seed) {
  std::vector<std::string> texts = reduction_formulas();
  for (const std::string &text : random_formulas(seed, 700, 70))
    texts.push_back(text);
  std::mt19937 rng(seed + 1);
  for (int round = 0; round < 300; ++round)
    texts.push_back(like_term_groups(rng, 3 + round % 40));
  return texts;
}

// The letters of a tree in order of first occurrence, by a walk of the
// whole tree.
std::string letters_in_order(const Node *root) {
  std::string letters;
  walk<struct LettersInOrderTag>(
      root, [&](const Node *n, Event e, const Node *, int) {
        if (e == ENTER && is_variable(n) &&
            letters.find(n->data.name) == std::string::npos)
          letters += n->data.name;
        return NEXT;
      });
  return letters;
}

// Whether some sum or product of the tree has a variable among its
// operands, by a walk of the whole tree.
bool variable_in_a_chain(const Node *root) {
  return !walk<struct ChainLettersTag>(
      root, [](const Node *n, Event e, const Node *, int) {
        if (e != ENTER || n->type != TYPE_OPERATOR ||
            !exchangeable(n->data.op.operator_))
          return NEXT;
        for (const Node *c : {n->data.op.left, n->data.op.right})
          if (c && is_variable(c))
            return STOP;
        return NEXT;
      });
}

// Where reduction tells that it left the tree as sorted, sorting it again
// changes nothing, and it tells the letters in order of their first
// occurrences and whether a chain has a letter among its operands; it
// tells it for formulas that it changes only by sorting, and not for all.
TEST(Reference, ReductionTellsWhatItLeft) {
  std::vector<std::string> texts = asking_formulas(13);
  for (const char *f :
       {"x", "2", "2+3", "(x-y+1)*z^2*((x-y+1)*z^2)", "y+x", "x+x+y", "y*(x+x)",
        "(x-x)+y+x", "0*x+y+x", "1?y:x", "b+x+a+2*x", "(x-y)^2/(y-x)"})
    texts.push_back(f);
  int told = 0, untold = 0;
  for (const std::string &text : texts) {
    SCOPED_TRACE(text);
    TreePtr tree(parse(text));
    if (!tree)
      continue;
    Reduced r;
    r.letters = "?";
    reduce(tree.get(), r);
    if (!r.as_sorted) {
      ++untold;
      EXPECT_EQ(r.letters, "");
      continue;
    }
    ++told;
    ASSERT_EQ(r.letters, letters_in_order(tree.get()));
    ASSERT_EQ(r.chain_letters, variable_in_a_chain(tree.get()));
    TreePtr sorted(copy_tree(tree.get()));
    sort_tree(sorted.get());
    ASSERT_EQ(reference::bracketed(sorted.get()),
              reference::bracketed(tree.get()));
  }
  EXPECT_GT(told, 100);
  EXPECT_GT(untold, 100);
}

// What one way of asking and evaluating did: its result, what it wrote and
// recorded, the lines it read, and the value's bits.
std::string asked_and_evaluated(const std::string &text,
                                const std::string &answers,
                                const GivenValues *given, bool looked_up) {
  TreePtr tree(parse(text));
  if (!tree)
    return "no tree";
  // As the driver reduces: telling what it knows of the tree it leaves.
  Reduced told;
  reduce(tree.get(), told);
  test::FilePtr in = test::input(answers);
  Node *root = tree.get();
  Transcript t;
  std::string outcome;
  long double value = 0;
  test::Output o = test::captured([&] {
    if (!looked_up) {
      outcome =
          replace_variables(&root, in.get(), given, &t) ? "put in" : "failed";
      if (outcome == "put in")
        value = calculate_sorted_and_delete(tree.release());
      return;
    }
    outcome = ask_and_calculate(tree, told, text, in.get(), given, &t, value)
                  ? "put in"
                  : "failed";
  });
  std::string asked;
  for (const Transcript::Answer &a : t.asked)
    asked += std::string(1, a.name) + "=" + a.text + ";";
  return outcome + "|" + o.out + "|" + o.err + "|" + asked + "|" + t.given +
         "|" + std::to_string(t.lines) + "|" + t.failure + "|" +
         std::to_string(std::ftell(in.get())) + "|" +
         (outcome == "put in" ? reference::value_bits(value) : "");
}

// Answers of every kind: numbers (zeros of both signs, NaN, infinities,
// values beyond double), formulas of numbers, formulas whose letters
// cancel, formulas with letters (the letter itself, earlier and later
// ones, new ones) and lines that do not parse and are asked again.
std::string random_answers(std::mt19937 &rng) {
  static const char *const kAnswers[] = {
      // Values far apart, whose sums and products depend on their order.
      "1E20", "-1E20", "0.1", "-3E19", "1E-20", "3", "-7", "0.5", "2", "-0",
      "0", "1E-70", "0/0", "-(0/0)", "1/0", "-1/0", "1E300*1E300", "1,5",
      "2*3+1", "x-x", "0*a", "b/b",
      // Formulas with letters, and lines asked again.
      "y+1", "2a", "x*x", "b", "a+b+2", "z", "E", "", "1+", "(", "1E2"};
  constexpr std::size_t kNumbers = 22; // the answers before the letters'

  std::string out;
  // Every answer may end the input early, before a question is answered.
  int count = static_cast<int>(rng() % 20);
  for (int i = 0; i < count; ++i) {
    // Mostly numbers, as the driver is answered: the values are then
    // looked up, and a formula later on puts them all in after all.
    std::size_t k = rng() % 4 ? rng() % kNumbers : rng() % std::size(kAnswers);
    out += kAnswers[k];
    out += '\n';
  }
  return out;
}

TEST(Reference, ValuesLookedUpAsWhenPutIn) {
  std::vector<std::string> texts = asking_formulas(11);
  std::mt19937 rng(12);
  // Chains of every length with letters among their operands, which the
  // sort at each chain's head must read as numbers.
  for (const char *f : {"x", "3+x", "x*2*y", "2+x+1", "a+b+3+x+1+y+0.5+b+2+x",
                        "x*y*3*a*0.5*b*2*y*x*1.5", "(x+1)*y*(2+y)*x*3",
                        "x?y+1:z", "(1?x+2+y:3)*z", "y+(x-y)*2+E"})
    texts.push_back(f);
  // Chains of distinct letters, as long as the short paths of the sort
  // take and longer, in the order of their letters or not, with numbers
  // among them.
  for (int round = 0; round < 120; ++round) {
    std::string letters = "abcdefghijkmnopq";
    auto count = static_cast<std::size_t>(2 + round % 14);
    if (round % 3)
      std::shuffle(letters.begin(), letters.end(), rng);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      if (i)
        text += round % 2 ? "+" : "*";
      text += rng() % 4 ? std::string(1, letters[i]) : "0.7";
    }
    texts.push_back(text);
  }
  // Some letters have given values, one a formula with a letter of its own.
  std::vector<TreePtr> kept;
  GivenValues given;
  for (const char *g : {"y=2", "b=x+1"}) {
    kept.emplace_back(parse(g + 2));
    given.of[static_cast<unsigned char>(g[0])] = kept.back().get();
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string &text = texts[i];
    for (int k = 0; k < 3; ++k) {
      std::string answers =
          k == 0 ? "1E20\n-3\n0.1\n-1E20\n1E-19\n7\n-0.3\n5\n2\n9\n1E-20\n"
                   "-2\n3E19\n0.25\n-1E-19\n11\n"
                 : random_answers(rng);
      const GivenValues *g = k == 2 ? &given : nullptr;
      SCOPED_TRACE(text + " answered " + answers + (g ? " given" : ""));
      ASSERT_EQ(asked_and_evaluated(text, answers, g, true),
                asked_and_evaluated(text, answers, g, false));
    }
  }
}

} // namespace
} // namespace quorvex
