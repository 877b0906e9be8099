#include "show.h"

#include "eval.h"
#include "grammar.h"
#include "reduce.h"
#include "substitute.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::cond;
using test::num;
using test::op;
using test::parsed;
using test::var;

const long double kInf = std::numeric_limits<long double>::infinity();
const long double kNaN = std::numeric_limits<long double>::quiet_NaN();

TEST(Show, WritesOnlyTheParenthesesTheGrammarNeeds) {
  const struct {
    Node *tree;
    const char *want;
  } kCases[] = {
      {op('+', op('*', var('a'), var('b')), var('c')), "a*b+c"},
      {op('*', op('+', var('a'), var('b')), var('c')), "(a+b)*c"},
      // Every level groups to the left: a right operand of the same level
      // keeps its parentheses, even where the operator is associative.
      {op('-', var('a'), op('-', var('b'), var('c'))), "a-(b-c)"},
      {op('-', op('-', var('a'), var('b')), var('c')), "a-b-c"},
      {op('+', var('a'), op('+', var('b'), var('c'))), "a+(b+c)"},
      {op('/', var('a'), op('*', var('b'), var('c'))), "a/(b*c)"},
      {op('*', var('a'), op('/', var('b'), var('c'))), "a*(b/c)"},
      {op('^', num(2), op('^', num(3), num(2))), "2^(3^2)"},
      {op('^', op('^', num(2), num(3)), num(2)), "2^3^2"},
      {op('*', var('a'), op('^', var('b'), var('c'))), "a*b^c"},
      {op('^', op('*', var('a'), var('b')), var('c')), "(a*b)^c"},
      // A conditional groups to the left too; its branches are sums.
      {cond(cond(var('a'), var('b'), var('c')), var('d'), var('e')),
       "a?b:c?d:e"},
      {cond(var('a'), cond(var('b'), var('c'), var('d')), var('e')),
       "a?(b?c:d):e"},
      {cond(var('a'), var('b'), cond(var('c'), var('d'), var('e'))),
       "a?b:(c?d:e)"},
      {cond(op('-', var('a'), num(1)), op('+', var('b'), num(2)),
            op('*', var('c'), num(3))),
       "a-1?b+2:c*3"},
      {op('+', cond(var('a'), num(1), num(2)), num(3)), "(a?1:2)+3"},
      // A minus sign binds tightest, so a negative number needs no
      // parentheses anywhere.
      {op('-', var('x'), num(-3)), "x--3"},
      {op('*', var('x'), num(-1.5L)), "x*-1.5"},
      {op('^', num(-2), var('x')), "-2^x"},
      {op('^', var('x'), num(-2)), "x^-2"},
      // Values without digits are quotients, and bracketed like one.
      {op('+', var('x'), num(kInf)), "x+1/0"},
      {op('-', var('x'), num(-kInf)), "x--1/0"},
      {op('*', var('x'), num(kNaN)), "x*(0/0)"},
      {op('^', num(kInf), var('x')), "(1/0)^x"},
      // An exponent node, which reduction folds, scales by 10^r.
      {op('E', var('x'), num(3)), "x*10^3"},
      {op('^', op('E', var('x'), num(-3)), num(2)), "(x*10^-3)^2"},
  };
  for (const auto &c : kCases) {
    TreePtr tree(c.tree);
    EXPECT_EQ(show_formula(tree.get()), c.want);
  }
}

// The significant digits of a number text, not counting its exponent.
int significant_digits(const std::string &text) {
  std::string digits;
  for (char c : text) {
    if (c == 'E' || c == '*')
      break;
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0'))
      digits += c;
  }
  while (!digits.empty() && digits.back() == '0' &&
         text.find('.') == std::string::npos)
    digits.pop_back();
  return static_cast<int>(digits.size());
}

long double value_of(const std::string &text) {
  TreePtr tree(parsed(text.c_str()));
  return tree ? calculate_parse_tree(tree.get()) : kNaN;
}

bool same_bits(long double a, long double b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::memcmp(&a, &b, 10) == 0; // the 80 bits that hold the value
}

TEST(Show, WritesAProductByMinusOneAsTheMinusSignItIsReadFrom) {
  // The parser builds -1*F from -F, so the text reads back to the very
  // tree, which bracketed() shows; a negative number or a value without
  // digits reads back as the product or quotient that folds to it.
  const struct {
    Node *tree;
    const char *want;
    bool same_tree = true;
  } kCases[] = {
      {op('*', num(-1), var('x')), "-x"},
      {op('-', var('x'), op('*', num(-1), var('y'))), "x--y"},
      {op('*', num(-1), op('+', var('x'), var('y'))), "-(x+y)"},
      {op('^', num(2), op('*', num(-1), var('x'))), "2^-x"},
      // The minus sign binds tighter than a power, as -2^2 is 4.
      {op('^', op('*', num(-1), var('x')), num(2)), "-x^2"},
      {op('*', num(-1), op('^', var('x'), num(2))), "-(x^2)"},
      {op('*', op('*', num(-1), var('x')), var('y')), "-x*y"},
      {op('*', num(-1), op('*', var('x'), var('y'))), "-(x*y)"},
      {op('*', var('x'), op('*', num(-1), var('y'))), "x*-y"},
      {op('*', num(-1), op('*', num(-1), var('x'))), "--x"},
      {op('*', num(-1), num(3)), "-3"},
      {op('*', num(-1), cond(var('a'), var('b'), var('c'))), "-(a?b:c)"},
      {op('*', num(-1), num(kInf)), "-(1/0)", false},
      // Only a -1 in front is a minus sign.
      {op('*', var('x'), num(-1)), "x*-1", false},
      {op('*', num(-2), var('x')), "-2*x", false},
  };
  for (const auto &c : kCases) {
    TreePtr tree(c.tree);
    std::string text = show_formula(tree.get());
    EXPECT_EQ(text, c.want);
    TreePtr back(parsed(text));
    ASSERT_TRUE(back) << text;
    if (c.same_tree) {
      EXPECT_EQ(test::bracketed(back.get()), test::bracketed(tree.get()));
    }
  }
}

TEST(Show, NumbersOfLiteralsComeBackInNoMoreDigits) {
  // A literal of up to 15 significant digits, written as people write
  // numbers (digits with a point somewhere, a few zeros in front, one digit
  // before the point of an exponent, or an integer before it), is written
  // back in no more significant digits, which read back as its very value.
  // Up to 15 digits the reader errs by far less than a unit of the last.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 3000; ++i) {
    int digits = 1 + static_cast<int>(rng() % 15);
    int form = static_cast<int>(rng() % 4);
    std::string d;
    for (int k = 0; k < digits; ++k)
      d += static_cast<char>('0' + (k == 0 ? 1 + rng() % 9 : rng() % 10));
    std::string exponent =
        "E" + std::to_string(static_cast<int>(rng() % 600) - 300);
    std::string literal;
    switch (form) {
    case 0: {
      auto point = rng() % static_cast<std::uint64_t>(digits + 1);
      literal = point == 0 ? "0." + std::string(rng() % 8, '0') + d
                           : d.substr(0, point) + "." + d.substr(point);
      break;
    }
    case 1:
      literal = d.substr(0, 1) + "." + d.substr(1) + exponent;
      break;
    case 2:
      literal = d + exponent;
      break;
    default:
      literal = d;
    }
    SCOPED_TRACE(literal);
    long double v = value_of(literal);
    std::string text = show_number(v);
    EXPECT_TRUE(same_bits(value_of(text), v)) << text;
    EXPECT_LE(significant_digits(text), digits) << text;
  }
}

TEST(Show, NumbersNearTheEndsOfTheRangeStayShort) {
  // Where a power of ten in double is subnormal or zero, a quotient by it
  // is no guide to the digits; it once made an exponent of stale bytes and
  // gigabytes of zeros.
  const char *const kFormulas[] = {
      "1E-310/3",     "2.2250738585072014E-308", "1E-315/7",
      "1E-320",       "1E308*1E300*1E300",       "1E-305/3",
      "1E-300/1E20/7"};
  for (const char *formula : kFormulas) {
    SCOPED_TRACE(formula);
    long double v = value_of(formula);
    std::string text = show_number(v);
    EXPECT_LE(text.size(), 60u) << text;
    EXPECT_NEAR(static_cast<double>(value_of(text) / v), 1.0, 1e-15) << text;
  }
  std::mt19937_64 rng(17);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits[2] = {rng(), rng() & 0x7fff};
    long double v;
    std::memcpy(&v, bits, 10);
    if (!std::isfinite(v))
      continue;
    std::string text = show_number(v);
    ASSERT_LE(text.size(), 200u) << text;
  }
}

// Random trees over the letters a, b and x, with numbers that literals give,
// negative ones, and values without digits.
Node *random_tree(std::mt19937 &rng, int depth) {
  static const char *const kNumbers[] = {
      "0",   "1",      "2",    "3",      "10",        "0,5",   "7.25",
      "1E6", "100000", "1E-6", "1.5E-7", "123456789", "0.001", "3.14159"};
  static const long double kOthers[] = {-1, -2.5L, -0.0L, kInf, -kInf, kNaN};
  if (depth == 0 || rng() % 4 == 0) {
    if (rng() % 2)
      return var("abx"[rng() % 3]);
    if (rng() % 4 == 0)
      return num(kOthers[rng() % (sizeof kOthers / sizeof *kOthers)]);
    return num(
        value_of(kNumbers[rng() % (sizeof kNumbers / sizeof *kNumbers)]));
  }
  Node *l = random_tree(rng, depth - 1);
  Node *r = random_tree(rng, depth - 1);
  if (rng() % 7 == 0)
    return cond(l, r, random_tree(rng, depth - 1));
  static const std::string kOperators = test::operator_characters(true);
  return op(kOperators[rng() % kOperators.size()], l, r);
}

// The value of a copy of `tree` with the letters put in.
long double evaluate(const Node *tree, const GivenValues &letters) {
  Node *copy = copy_tree(tree);
  replace_variables(&copy, nullptr, &letters);
  long double v = calculate_parse_tree(copy);
  delete_tree(copy);
  return v;
}

// Writes random trees, reduced ones with `reduced`, reads each text back
// and hands the values of both trees for random letters to `check`.
template <typename Check>
void read_back_random_trees(unsigned seed, bool reduced, Check check) {
  std::mt19937 rng(seed);
  const char *const kValues[] = {"0", "1", "2", "3", "-1", "0,5", "-2,5", "7"};
  for (int i = 0; i < 600; ++i) {
    TreePtr tree(random_tree(rng, 5));
    if (reduced)
      reduce(tree.get());
    std::string text = show_formula(tree.get());
    SCOPED_TRACE(text);
    TreePtr back(parsed(text.c_str()));
    ASSERT_TRUE(back);
    for (int round = 0; round < 4; ++round) {
      TreePtr values[3];
      GivenValues letters;
      for (int l = 0; l < 3; ++l) {
        values[l].reset(parse(kValues[rng() % 8]));
        letters.of[static_cast<unsigned char>("abx"[l])] = values[l].get();
      }
      check(evaluate(back.get(), letters), evaluate(tree.get(), letters));
    }
  }
}

TEST(Show, TextReadsBackToTheSameValues) {
  // The numbers of these trees are values that literals give, so that they
  // read back exactly.
  read_back_random_trees(12, false, [](long double got, long double want) {
    EXPECT_TRUE(same_bits(got, want)) << got << " != " << want;
  });
}

TEST(Show, TextOfReducedFormulasReadsBackWithinRounding) {
  // The constants that reduction folds, such as 1/3, need not be values that
  // literals give; they come back within the rounding of their digits as
  // quorvex reads them.
  read_back_random_trees(13, true, [](long double got, long double want) {
    if (!same_bits(got, want) && got != want) {
      EXPECT_NEAR(static_cast<double>(got / want), 1.0, 1e-13)
          << got << " != " << want;
    }
  });
}

// Passes of reduction alone over the text, without the pairing of letters
// that normal_text adds, counting those that change the text.
std::string settled(const Node *reduced, int &passes) {
  std::string text = show_formula(reduced);
  passes = 0;
  for (int pass = 0; pass < 64; ++pass) {
    TreePtr again(parsed(text));
    reduce(again.get());
    std::string next = show_formula(again.get());
    if (next == text)
      break;
    text = next;
    ++passes;
  }
  return text;
}

TEST(Show, SimplifiedTextIsANormalForm) {
  // For random formulas, with and without letters given: the text that -s
  // prints reads back, by parse and reduce, to a tree whose text it is, and
  // -s on it prints it again. Reduction alone leaves a fifth of them
  // unsettled (x*x*x becomes x^2*x, then x*x^2).
  std::mt19937 rng(18);
  const char *const kValues[] = {"0", "1", "2", "-1", "0,5", "y+1", "2*y"};
  int tried = 0, unsettled = 0, most = 0, failures = 0;
  for (int i = 0; i < 20000; ++i) {
    TreePtr tree(random_tree(rng, 1 + static_cast<int>(rng() % 5)));
    reduce(tree.get());
    TreePtr value;
    GivenValues letters;
    if (i % 2) {
      value.reset(parse(kValues[rng() % 7]));
      letters.of[static_cast<unsigned char>("abx"[rng() % 3])] = value.get();
      Node *root = tree.get();
      replace_variables(&root, nullptr, &letters);
      reduce(root);
    }
    std::string text = normal_text(tree.get());
    SCOPED_TRACE(text);
    ++tried;
    int passes = 0;
    settled(tree.get(), passes);
    unsettled += passes > 0;
    most = std::max(most, passes);
    TreePtr back(parsed(text));
    ASSERT_TRUE(back);
    reduce(back.get());
    bool normal =
        show_formula(back.get()) == text && normal_text(back.get()) == text;
    failures += !normal;
    EXPECT_TRUE(normal) << show_formula(back.get());
  }
  std::printf("%d formulas, %d unsettled by one reduction, at most %d more "
              "passes of reduction alone, %d not read back to themselves\n",
              tried, unsettled, most, failures);
}

// The text of `factors` factors joined by '*', each as `factor(i)` gives.
template <typename Factor> std::string product_of(int factors, Factor factor) {
  std::string text;
  for (int i = 0; i < factors; ++i)
    text += (i ? "*" : "") + factor(i);
  return text;
}

TEST(Show, LongProductsOfALetterSettleAtOnce) {
  // Reduction squares one pair of equal letters of a product a pass, at the
  // bottom of the chain, so that passes of reduction alone would take n/2
  // passes for n factors; -s pairs all of them at once.
  auto u = [](int) { return std::string("u"); };
  auto square_first = [](int i) { return std::string(i ? "u" : "u^2"); };
  auto two_letters = [](int i) { return std::string(i % 2 ? "v" : "u"); };
  std::string nested = "u";
  for (int i = 0; i < 60; ++i)
    nested = "u*(" + nested + ")";
  const struct {
    std::string formula;
    const char *letters; // the letters of the printed text, once each
  } kCases[] = {
      {product_of(41, square_first), "u"},
      {product_of(61, square_first), "u"},
      {product_of(200, square_first), "u"},
      {product_of(101, u), "u"},
      {product_of(100, two_letters), "uv"},
      {"2*" + product_of(80, u), "u"},
      {nested, "u"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.formula);
    TreePtr tree(parsed(c.formula.c_str()));
    ASSERT_TRUE(tree);
    reduce(tree.get());
    std::string text = normal_text(tree.get());
    // No letter is left twice among the factors: only squares and at most
    // one lone occurrence of each.
    for (const char *l = c.letters; *l; ++l) {
      std::size_t lone = 0;
      for (std::size_t i = 0; i < text.size(); ++i)
        lone += text[i] == *l && (i + 1 == text.size() || text[i + 1] != '^');
      EXPECT_LE(lone, 1u) << text;
    }
    TreePtr back(parsed(text.c_str()));
    ASSERT_TRUE(back);
    reduce(back.get());
    EXPECT_EQ(show_formula(back.get()), text);
    EXPECT_EQ(normal_text(back.get()), text);
  }
  const struct {
    const char *formula, *want;
  } kShort[] = {
      {"u^2*u*u*u*u", "u^2*u^2*u^2"},
      {"2*u*u*u", "2*u*u^2"},
      {"u*u*u", "u*u^2"},
      {"x*y*x*y*x", "x*x^2*y^2"},
      {"u*(u*v)*v", "v^2*u^2"},
      {"(u+u*u*u)*u", "u*(u+u*u^2)"},
  };
  for (const auto &c : kShort) {
    TreePtr tree(parsed(c.formula));
    reduce(tree.get());
    EXPECT_EQ(normal_text(tree.get()), c.want) << c.formula;
  }
}

// Whether -s on `text` prints it again, and its normal form is the tree
// that it reads back as.
::testing::AssertionResult is_normal_text(const std::string &text) {
  TreePtr back(parsed(text));
  if (!back)
    return ::testing::AssertionFailure() << "does not parse";
  reduce(back.get());
  if (show_formula(back.get()) != text)
    return ::testing::AssertionFailure()
           << "reads back as " << show_formula(back.get());
  if (std::string again = normal_text(back.get()); again != text)
    return ::testing::AssertionFailure() << "simplifies to " << again;
  return ::testing::AssertionSuccess();
}

TEST(Show, NestedFormulasSettleInOneWalk) {
  // Each level of these becomes 4*a two reductions after the level inside
  // it, so that reducing the text again and again takes two passes a
  // level; the normal form is built in one walk whatever the depth.
  for (int levels : {0, 1, 2, 8, 9, 30, 200}) {
    std::string formula = "2*(2*a)";
    for (int i = 0; i < levels; ++i)
      formula = "2*(2*a+(" + formula + "-4*a))";
    TreePtr tree(parsed(formula));
    ASSERT_TRUE(tree);
    reduce(tree.get());
    EXPECT_EQ(normal_text(tree.get()), "4*a") << levels;
  }
  const struct {
    const char *formula;
    std::string want;
  } kCases[] = {
      // Chains hang to the left, as the parser builds them.
      {"x+(y+z)", "x+y+z"},
      {"(a*b)*(c*d)", "a*b*c*d"},
      // Numbers that a first sort left apart fold.
      {"x+(2+y)+3", "5+x+y"},
      {"2*(2*x)+3*x", "7*x"},
      {"x+y+x", "y+2*x"},
      // Copies of one operand are gathered, wherever they stand.
      {"(a-b)+(a-b)+2*(a-b)", "4*(a-b)"},
      {"x*y+y*x", "2*x*y"},
      {"x*y+z*w+x*y", "x*y+w*z+x*y"},
      // Copies that gather into a sum give their terms to the sum.
      {"0.5*(x+y)+0.5*(x+y)+(z?1:2)", "x+y+(z?1:2)"},
      {"0.5*(0.5*(x+y)+0.5*(x+y)+u/v)*2", "x+y+u/v"},
      // A number stands where the tree of its text sorts: a minus sign in a
      // sum is a product, a literal with an exponent comes after the other
      // operators, a value without digits is a quotient.
      {"x+-3", "x+-3"},
      {"x*-3*y", "-3*x*y"},
      {"-1.5E-7*x", "-x*1.5E-7"},
      {"-1.5E-7*(x?1:2)", "-1.5E-7*(x?1:2)"},
      {"1.5E-7*x+x", "1.00000015*x"},
      // (the quotient's own text is the number writer's)
      {"x*1E300*1E300",
       "x*(" + show_number(static_cast<long double>(1E300) * 1E300) + ")"},
      {"(0/0)*x+y", "y+x*(0/0)"},
  };
  for (const auto &c : kCases) {
    TreePtr tree(parsed(c.formula));
    ASSERT_TRUE(tree) << c.formula;
    reduce(tree.get());
    std::string text = normal_text(tree.get());
    EXPECT_EQ(text, c.want) << c.formula;
    EXPECT_TRUE(is_normal_text(text)) << c.formula;
  }
}

TEST(Show, NumbersOfEveryKindSettleWhereTheirTextSorts) {
  // Values over the whole range, both signs, in every place of a chain
  // where the text of a number changes where it sorts: plain, after a
  // minus sign, with an exponent, as a quotient.
  std::mt19937_64 rng(19);
  const char *const kShapes[] = {
      "N*x",     "N*x*y",           "N*(x?1:2)", "N*(x?1:2)*(y?1:2)",
      "x+N",     "N+x*y",           "x*y+N",     "N/x+y+N",
      "N*x+x",   "N*x+N*y+x",       "(x-y)*N",   "N*x*N+(x?N:y)",
      "x^N*N*x", "N*(x+y)+N*(x+y)",
  };
  int tried = 0, failures = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string formula =
        kShapes[static_cast<std::size_t>(i) % std::size(kShapes)];
    for (std::size_t at; (at = formula.find('N')) != std::string::npos;) {
      long double v;
      switch (rng() % 4) {
      case 0: { // any bit pattern, subnormals included
        std::uint64_t bits[2] = {rng(), rng() & 0x7FFF};
        bits[0] |= (bits[1] & 0x7FFF) ? 1ull << 63 : 0;
        std::memcpy(&v, bits, 10);
        break;
      }
      case 1:
        v = std::ldexp(static_cast<long double>(rng() % 2000000) / 1000,
                       static_cast<int>(rng() % 160) - 80);
        break;
      case 2:
        v = static_cast<long double>(rng() % 1000) / 8;
        break;
      default:
        v = (rng() % 3) ? 1 : ((rng() % 2) ? 0 : kInf);
        break;
      }
      if (rng() % 2)
        v = -v;
      formula.replace(at, 1, "(" + show_number(v) + ")");
    }
    TreePtr tree(parsed(formula));
    ASSERT_TRUE(tree) << formula;
    reduce(tree.get());
    std::string text = normal_text(tree.get());
    ++tried;
    ::testing::AssertionResult normal = is_normal_text(text);
    failures += !normal;
    EXPECT_TRUE(normal) << formula << " -> " << text;
  }
  std::printf("%d formulas with numbers of every kind, %d not normal\n", tried,
              failures);
}

TEST(Show, DeepTreesNeedNoDeepStack) {
  const int n = 100000;
  TreePtr tree(var('x'));
  for (int i = 0; i < n; ++i)
    tree.reset(op('-', var('x'), tree.release()));
  std::string want;
  for (int i = 1; i < n; ++i)
    want += "x-(";
  want += "x-x" + std::string(n - 1, ')');
  EXPECT_EQ(show_formula(tree.get()), want);
}

} // namespace
} // namespace quorvex
