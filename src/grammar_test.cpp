#include "grammar.h"

#include "eval.h"
#include "grammar_rules.h"
#include "reference.h"
#include "test_util.h"
#include "walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::bracketed;
using test::captured;

const struct {
  const char *text;
  const char *tree;
} kAccepted[] = {
    {"1+2*3", "(1+(2*3))"},
    {"8-3-2", "((8-3)-2)"},
    {"2^3^2", "((2^3)^2)"},
    {"-2^2", "((-1*2)^2)"},
    {"2^-1", "(2^(-1*1))"},
    {"2xy", "((2*x)*y)"},
    {"2x*3", "((2*x)*3)"},
    {"2x3", "(2*(x^3))"},
    {"1.5E3", "(1.5E3)"},
    {"1E-3", "(1E(-1*3))"},
    {"1e3", "(1*(e^3))"},
    {"1,25", "1.25"},
    {"1 000", "1000"},
    {"a?b:c?d:e", "((a?b:c)?d:e)"},
    {"1 ", "1"},
    {"3.", "3"},
    {"x 2 y", "((x^2)*y)"},
    {"1?2:3", "(1?2:3)"},
    {"1?(2?3:4):5", "(1?(2?3:4):5)"},
    {"--3", "(-1*(-1*3))"},
    {"2 x", "(2*x)"},
    {"xy", "(x*y)"},
    {"x12", "(x^12)"},
    {"(1)", "1"},
    {"((a))", "a"},
    {"2x/3*y", "(((2*x)/3)*y)"},
    {"1+2-3+4", "(((1+2)-3)+4)"},
    {"a^-b^c", "((a^(-1*b))^c)"},
    {"-x2", "(-1*(x^2))"},
    {"x?y+1:z-2", "(x?(y+1):(z-2))"},
    {"(a?b:c)*2", "((a?b:c)*2)"},
    {"2E10x", "((2E10)*x)"},
    {"(x)y", "(x*y)"},
    // Capitals name variables; only an E right after a number is an
    // exponent marker.
    {"X+Y", "(X+Y)"},
    {"E", "E"},
    {"xE2", "(x*(E^2))"},
    {"E1", "(E^1)"},
    {"2XY", "((2*X)*Y)"},
    {"0.001", "0.001"},
    {"12.5e", "(12.5*e)"},
    // Conditionals in every place a factor or a branch can stand.
    {"(a?b:c)?d:e", "((a?b:c)?d:e)"},
    {"a?(b?c:d):e", "(a?(b?c:d):e)"},
    {"a?b:(c?d:e)", "(a?b:(c?d:e))"},
    {"a+b?c:d", "((a+b)?c:d)"},
    {"a?b+c:d-e", "(a?(b+c):(d-e))"},
    {"a?b:c x", "(a?b:(c*x))"},
    {"-(a?b:c)", "(-1*(a?b:c))"},
    {"(a?b:c)x", "((a?b:c)*x)"},
    {"(a?b:c)^2", "((a?b:c)^2)"},
    {"2^(a?b:c)", "(2^(a?b:c))"},
    // Implicit products, letter exponents and minus signs.
    {"x2y3", "((x^2)*(y^3))"},
    {"2 x 3", "(2*(x^3))"},
    {"x2^2", "((x^2)^2)"},
    {"2^x y", "((2^x)*y)"},
    {"2^-3x", "((2^(-1*3))*x)"},
    {"-2x", "((-1*2)*x)"},
    {"-(1)x", "((-1*1)*x)"},
    {"--(1)", "(-1*(-1*1))"},
    {"-(-(x))", "(-1*(-1*x))"},
    {"1E3x", "((1E3)*x)"},
    {"1E-3-2", "((1E(-1*3))-2)"},
};

// The reference's one function per rule gives the same for every example.
TEST(Grammar, BuildsTheTreesOfItsExamples) {
  for (const auto &c : kAccepted) {
    SCOPED_TRACE(c.text);
    Node *tree = nullptr;
    auto o = captured([&] { tree = parse(std::string(c.text)); });
    TreePtr owned(tree);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    ASSERT_TRUE(owned);
    EXPECT_EQ(bracketed(owned.get()), c.tree);
    TreePtr oracle(reference::parse(c.text));
    ASSERT_TRUE(oracle);
    EXPECT_EQ(bracketed(oracle.get()), c.tree);
  }
}

const struct {
  std::string text;
  std::string diagnostic;
} kRejected[] = {
    {"a?b?c:d:e", "syntax error at position 4 near '?'\n"},
    {"2*3x", "expecting end at position 4 near 'x'\n"},
    {"2x^2", "expecting end at position 3 near '^'\n"},
    {"2(3)", "expecting end at position 2 near '('\n"},
    {"1E+3", "syntax error at position 3 near '+'\n"},
    {".5", "syntax error at position 1 near '.'\n"},
    {" 1", "syntax error at position 1 near ' '\n"},
    {"(1+2", "unexpected end of string\n"},
    {"1+", "unexpected end of string\n"},
    {"1)", "expecting end at position 2 near ')'\n"},
    {"", "unexpected end of string\n"},
    {"   ", "syntax error at position 1 near ' '\n"},
    {"1\t+2", "expecting end at position 2 near '\t'\n"},
    {"1.2.3", "expecting end at position 4 near '.'\n"},
    {"(1)(2)", "expecting end at position 4 near '('\n"},
    {"1?2", "unexpected end of string\n"},
    {"()", "syntax error at position 2 near ')'\n"},
    {"1+/2", "syntax error at position 3 near '/'\n"},
    {"1 + )", "syntax error at position 3 near ')'\n"},
    {"1  +   )", "syntax error at position 3 near ')'\n"},
    {"+1", "syntax error at position 1 near '+'\n"},
    {"1E2.5", "expecting end at position 4 near '.'\n"},
    {"1E", "unexpected end of string\n"},
    {"1E-", "unexpected end of string\n"},
    {"1E-x", "syntax error at position 4 near 'x'\n"},
    {"1Ex", "syntax error at position 3 near 'x'\n"},
    {"1?2+", "unexpected end of string\n"},
    {"1?2:", "unexpected end of string\n"},
    {"1?2;3", "syntax error at position 4 near ';'\n"},
    {"a?b?c", "syntax error at position 4 near '?'\n"},
    {"(a?b:c", "unexpected end of string\n"},
    {"(1+2]", "syntax error at position 5 near ']'\n"},
    {"x^", "unexpected end of string\n"},
    {"x^^2", "syntax error at position 3 near '^'\n"},
    {"2*-", "unexpected end of string\n"},
    {"2*(3+4)*", "unexpected end of string\n"},
    {"1+2*3/(4-x)^(1+", "unexpected end of string\n"},
    {"2x^y", "expecting end at position 3 near '^'\n"},
    {"a b c d (", "expecting end at position 5 near '('\n"},
    {"x!", "expecting end at position 2 near '!'\n"},
    {"1\n", "expecting end at position 2 near '\n'\n"},
    {"--", "unexpected end of string\n"},
    {"- -a-", "unexpected end of string\n"},
    // Bytes above 127 are neither digits nor letters.
    {"\xe9", "syntax error at position 1 near '\xe9'\n"},
    {"x\xe9", "expecting end at position 2 near '\xe9'\n"},
    {"2\xb2", "expecting end at position 2 near '\xb2'\n"},
    {"1+\xc3\xa9", "syntax error at position 3 near '\xc3'\n"},
    // A whole conditional takes nothing but '?' or the end of its group.
    {"a?b:c*d x", "expecting end at position 8 near 'x'\n"},
    {"(a?b:c*d x)", "syntax error at position 9 near 'x'\n"},
    {"a?b:c:d", "expecting end at position 6 near ':'\n"},
    {"(a?b:c:d)", "syntax error at position 7 near ':'\n"},
    {"a?b:c?d", "unexpected end of string\n"},
    {"(1?2:3)?4:5)", "expecting end at position 12 near ')'\n"},
    {"a?b:c^", "unexpected end of string\n"},
    {"a?(b:c)", "syntax error at position 5 near ':'\n"},
    // No power after an implicit product, no letter after an explicit one.
    {"2x2^2", "expecting end at position 4 near '^'\n"},
    {"2^x y^2", "expecting end at position 5 near '^'\n"},
    {"2*-x y", "expecting end at position 5 near 'y'\n"},
    {"(2x^2)", "syntax error at position 4 near '^'\n"},
    {"-(1)(2)", "expecting end at position 5 near '('\n"},
    {"-(", "unexpected end of string\n"},
    {"--(1", "unexpected end of string\n"},
    {"(-)", "syntax error at position 3 near ')'\n"},
    {"a/b c", "expecting end at position 4 near 'c'\n"},
};

TEST(Grammar, RejectsWithOneDiagnosticAndLeaksNothing) {
  for (const auto &c : kRejected) {
    SCOPED_TRACE(c.text);
    Node *tree = nullptr;
    auto o = captured([&] { tree = parse(c.text); });
    TreePtr owned(tree);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(o.out, c.diagnostic);
    EXPECT_EQ(o.err, "");
    auto oracle = captured([&] { tree = reference::parse(c.text.c_str()); });
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(oracle.out, c.diagnostic);
  }
}

TEST(Grammar, TextOverloadAgreesWithTheStringOverload) {
  for (const auto &c : kAccepted) {
    SCOPED_TRACE(c.text);
    Node *tree = nullptr;
    auto o = captured([&] { tree = parse(c.text); });
    TreePtr owned(tree);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    ASSERT_TRUE(owned);
    EXPECT_EQ(bracketed(owned.get()), c.tree);
  }
  for (const auto &c : kRejected) {
    SCOPED_TRACE(c.text);
    Node *tree = nullptr;
    auto o = captured([&] { tree = parse(c.text.c_str()); });
    TreePtr owned(tree);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(o.out, c.diagnostic);
    EXPECT_EQ(o.err, "");
  }
}

// A caller with no text at all gets what an empty text gives.
TEST(Grammar, TextOverloadReadsNullAsTheEmptyText) {
  Node *tree = nullptr;
  auto o = captured([&] { tree = parse(static_cast<const char *>(nullptr)); });
  TreePtr owned(tree);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(o.out, "unexpected end of string\n");
  EXPECT_EQ(o.err, "");
}

TEST(Grammar, StringOverloadRejectsNulBytes) {
  const std::string kTexts[] = {
      std::string("1\0", 2), std::string("1\0+2", 4), std::string("\0", 1),
      std::string("x+(1\0)", 6), std::string("1 2\0", 4),
      // The text fails before its NUL.
      std::string("1+)\0", 4), std::string("?(\0x", 4)};
  for (const auto &text : kTexts) {
    SCOPED_TRACE(text.size());
    Node *tree = nullptr;
    auto o = captured([&] { tree = parse(text); });
    TreePtr owned(tree);
    EXPECT_EQ(owned, nullptr);
    // One diagnostic line, and no parse of the part before the NUL.
    EXPECT_EQ(o.out.rfind("unexpected NUL byte at position ", 0), 0u) << o.out;
    EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << o.out;
    EXPECT_EQ(o.err, "");
  }
}

TEST(Grammar, NumbersKeepTheirDigits) {
  const struct {
    const char *text;
    long double want;
  } kCases[] = {
      // The integer part is rounded to double, the fraction digits are added
      // one by one in extended precision from double place values.
      {"9007199254740993", 9007199254740992.0L},
      {"0.1", static_cast<long double>(0.1)},
      {"1,25", 1.0L + 2.0 / 10.0 + 5.0 / 100.0},
      {"3.", 3},
      {"0.5", 0.5L},
      {"007", 7},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.text);
    TreePtr tree(test::parsed(c.text));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->type, TYPE_NUMBER);
    EXPECT_EQ(value_of(tree.get()), c.want);
  }
  std::string huge = "1" + std::string(400, '0');
  TreePtr tree(test::parsed(huge));
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->type, TYPE_NUMBER);
  EXPECT_EQ(value_of(tree.get()), std::numeric_limits<long double>::infinity());
}

// Reads digits as the number rule does, with the literal algorithm of the
// reference: integer parts of every length around 19 digits, where the
// reader stops gathering an integer and goes on in long double, and
// around 2^53, 2^63 and 2^64; fractions of every length around the places
// that the reader keeps terms for; both decimal marks, exponents, spaces
// between the characters, and the tokenizer's cursor.
TEST(Grammar, NumbersReadAsTheirDigitsReadOneByOne) {
  std::mt19937_64 rng(1919);
  auto digits = [&rng](int n) {
    std::string d;
    for (int i = 0; i < n; ++i)
      d += static_cast<char>('0' + rng() % 10);
    return d;
  };
  std::vector<std::string> wholes = {
      "0",
      "9007199254740993",     // 2^53 + 1
      "9223372036854775807",  // 2^63 - 1
      "9223372036854775808",  // 2^63
      "9999999999999999999",  // the most digits gathered as an integer
      "10000000000000000000", // one more
      "18446744073709551615", // 2^64 - 1
      "18446744073709551616", // 2^64
      "18446744073709552639", // rounds up to 2^64 in double
      "1" + std::string(30, '0') + "1",
  };
  // Every integer part that the reader loads from its table of small
  // integers, and the first one past it.
  for (int i = 0; i <= 1000; ++i)
    wholes.push_back(std::to_string(i));
  for (int i = 0; i < 3000; ++i) {
    int n = 1 + static_cast<int>(rng() % 45);
    wholes.push_back(rng() % 4 ? digits(n)
                               : std::string(rng() % 5, '0') + digits(n));
  }
  auto same = [](long double a, long double b) {
    return test::same_bits(a, b);
  };
  for (const std::string &whole : wholes) {
    std::string text = whole;
    if (rng() % 3) {
      text += rng() % 2 ? '.' : ',';
      // Zeros first at times, so that digits past the table's places
      // still count in the sum.
      if (rng() % 2)
        text += std::string(rng() % 60, '0');
      text += digits(static_cast<int>(rng() % 57));
    }
    SCOPED_TRACE(text);
    long double want = reference::number_value(text.c_str());
    TreePtr tree(parse(text));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->type, TYPE_NUMBER);
    ASSERT_TRUE(same(value_of(tree.get()), want));
    // The same characters apart, through the cursor that skips spaces.
    std::string spaced;
    for (char c : text) {
      spaced += c;
      spaced += ' ';
    }
    TreePtr apart(parse(spaced));
    ASSERT_TRUE(apart);
    ASSERT_TRUE(same(value_of(apart.get()), want));
    // An exponent's digits, read without a fraction, through the
    // tokenizer's cursor as well.
    std::string power = digits(1 + static_cast<int>(rng() % 24));
    bool negative = rng() % 2;
    std::string literal = text + "E" + (negative ? "-" : "") + power;
    TreePtr trees[] = {TreePtr(parse(literal)),
                       TreePtr(reference::parse(literal.c_str()))};
    for (const TreePtr &e : trees) {
      ASSERT_TRUE(e);
      ASSERT_EQ(e->type, TYPE_OPERATOR);
      ASSERT_TRUE(same(value_of(e->data.op.left), want));
      const Node *exponent = e->data.op.right;
      if (negative)
        exponent = exponent->data.op.right;
      ASSERT_TRUE(
          same(value_of(exponent), reference::number_value(power.c_str())));
    }
  }
}

TEST(Grammar, ExamplesEvaluateAsTheyBind) {
  const struct {
    const char *text;
    long double want;
  } kCases[] = {
      {"2^3^2", 64},
      {"-2^2", 4},
      {"2^-1", 0.5},
      {"1.5E3", 1500},
      {"8-3-2", 3},
      {"1+2*3", 7},
      {"1?2:3", 2},
      {"0?2:3", 3},
      {"2x3", 0},
      {"8/4/2", 1},
      {"1E-3", 1.0L * std::pow(10.0, -3.0)},
      {"(0?1:2)?3:4", 3},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.text);
    TreePtr tree(test::parsed(c.text));
    ASSERT_TRUE(tree);
    EXPECT_EQ(calculate_parse_tree(tree.get()), c.want);
  }
}

TEST(Grammar, TextOverloadDoesNotChangeItsText) {
  char text[] = "2x + (y-1)";
  TreePtr tree(parse(text));
  ASSERT_TRUE(tree);
  EXPECT_STREQ(text, "2x + (y-1)");
}

// The parser's character classes are the C locale's, which the tests run in
// as the program does, except that no byte above 127 is a letter.
TEST(Grammar, CharacterClassesAreTheCLocales) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    char c = static_cast<char>(b);
    EXPECT_EQ(grammar::is_digit(c), std::isdigit(b) != 0);
    EXPECT_EQ(grammar::is_letter(c), b < 128 && std::isalpha(b) != 0);
  }
}

// Texts for comparing the parser with the reference: formulas of the whole
// grammar with spaces between the tokens, parentheses nested some seventy
// deep, and the same texts damaged by one byte or cut short, and short
// strings of the grammar's bytes.
class TextMaker {
public:
  explicit TextMaker(unsigned seed) : rng_(seed) {}

  std::string formula(int depth) {
    budget_ = 2 + pick(30);
    return expression(depth);
  }

  // Parentheses around parentheses, `levels` deep, with an operand before
  // or after each level now and then, around a formula of the grammar.
  std::string nested(int levels) {
    std::string text = formula(levels);
    for (int i = 0; i < levels; ++i) {
      switch (pick(6)) {
      case 0:
        text = factor(levels) + "*(" + text + ")";
        break;
      case 1:
        text = "-(" + text + ")^2";
        break;
      case 2:
        text = "(" + text + ")" + space() + "+x";
        break;
      case 3:
        text = "(" + text + "?1:" + factor(levels) + ")";
        break;
      default:
        text = "(" + space() + text + ")";
      }
    }
    return text;
  }

  std::string damaged(std::string text) {
    std::size_t at = static_cast<std::size_t>(pick(int(text.size()) + 1));
    switch (pick(4)) {
    case 0:
      return text.insert(at, 1, byte());
    case 1:
      return at < text.size() ? text.replace(at, 1, 1, byte()) : text + byte();
    case 2:
      return at < text.size() ? text.erase(at, 1) : text.substr(1);
    default:
      return text.substr(0, at);
    }
  }

  std::string bytes() {
    std::string text;
    for (int i = pick(12); i >= 0; --i)
      text += byte();
    return text;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

private:
  char byte() {
    static const std::string kBytes =
        test::operator_characters() + "0123456789.,-()?: xyeX\t!\xe9";
    return kBytes[static_cast<std::size_t>(pick(int(kBytes.size())))];
  }

  std::string space() {
    return pick(5) ? ""
                   : std::string(static_cast<std::size_t>(1 + pick(2)), ' ');
  }

  std::string digits(int most) {
    std::string text;
    for (int n = 1 + pick(most); n > 0; --n)
      text += static_cast<char>('0' + pick(10));
    return text;
  }

  std::string number() {
    std::string text = digits(pick(8) ? 3 : 25);
    if (pick(3) == 0)
      text += (pick(2) ? "." : ",") + (pick(4) ? digits(pick(8) ? 4 : 30) : "");
    if (pick(6) == 0)
      text += std::string("E") + (pick(2) ? "-" : "") + digits(3);
    return text;
  }

  // A factor; an implicit product (2x) only where `implicit` allows it:
  // one can stand only first in a product.
  std::string factor(int depth, bool implicit = true) {
    --budget_;
    std::string text;
    switch (pick(depth > 4 || budget_ <= 0 ? 3 : 6)) {
    case 0:
      text = number();
      break;
    case 1:
      text = "xyzEeXq"[pick(7)];
      if (pick(4) == 0)
        text += digits(2);
      break;
    case 2:
      text = number();
      if (implicit)
        text += space() + "xyz"[pick(3)] + (pick(2) ? "y" : "");
      implicit_ = implicit;
      return text + space();
    case 3:
      text = std::string(static_cast<std::size_t>(1 + pick(3)), '-') + space() +
             factor(depth + 1, implicit);
      break;
    case 4:
      text = "(" + space() + expression(depth + 1) + ")";
      break;
    default:
      text = "(" + expression(depth + 1) + "?" + expression(depth + 1) + ":" +
             expression(depth + 1) + ")";
    }
    implicit_ = false;
    return text + space();
  }

  std::string expression(int depth) {
    static const std::string kOps = test::operator_characters(true);
    std::string text = factor(depth);
    while (budget_ > 0 && pick(4)) {
      char op = kOps[static_cast<std::size_t>(pick(int(kOps.size())))];
      // An operator that binds tighter than a product cannot follow an
      // implicit product, and only a sum's operand may be one.
      if (implicit_ && level_of(op) > LEVEL_PRODUCT)
        continue;
      text += op + space() + factor(depth, level_of(op) < LEVEL_PRODUCT);
    }
    if (pick(12) == 0)
      text += "?" + factor(depth) + ":" + factor(depth);
    return text;
  }

  std::mt19937 rng_;
  int budget_ = 0;
  bool implicit_ = false; // whether the last factor was an implicit product
};

std::vector<std::string> differential_texts() {
  TextMaker maker(20260101);
  std::vector<std::string> texts;
  for (int i = 0; i < 1500; ++i)
    texts.push_back(maker.formula(0));
  for (int d = 60; d <= 70; ++d)
    for (int i = 0; i < 25; ++i)
      texts.push_back(maker.nested(d - maker.pick(2)));
  for (std::size_t i = 0, n = texts.size(); i < n; ++i)
    texts.push_back(maker.damaged(texts[i]));
  for (int i = 0; i < 1500; ++i)
    texts.push_back(maker.bytes());
  return texts;
}

// The parser builds what the reference's one function per rule builds, bit
// for bit, and prints the same diagnostic, on texts of the whole grammar
// and on the same texts damaged, so that every place of failure comes up.
// It tells whether the tree holds a variable.
TEST(Grammar, AgreesWithTheReferenceParser) {
  auto holds_variable = [](const Node *root) {
    bool found = false;
    walk<struct HoldsVariableTag>(
        root, [&](const Node *n, Event e, const Node *, int) {
          found = found || (e == ENTER && is_variable(n));
          return found ? STOP : NEXT;
        });
    return found;
  };
  std::size_t accepted = 0, rejected = 0, lettered = 0;
  for (const std::string &text : differential_texts()) {
    SCOPED_TRACE(text);
    Node *tree = nullptr;
    bool letters = false;
    auto product_o = captured([&] { tree = parse(text, letters); });
    TreePtr product(tree);
    auto reference_o = captured([&] { tree = reference::parse(text.c_str()); });
    TreePtr reference(tree);
    EXPECT_EQ(product_o.out, reference_o.out);
    EXPECT_EQ(product_o.err + reference_o.err, "");
    ASSERT_EQ(reference::bracketed(product.get()),
              reference::bracketed(reference.get()));
    if (product) {
      EXPECT_EQ(letters, holds_variable(product.get()));
      lettered += letters;
    }
    accepted += product != nullptr;
    rejected += product == nullptr;
  }
  // Both outcomes came up often.
  EXPECT_GT(accepted, 1000u);
  EXPECT_GT(rejected, 1000u);
  EXPECT_GT(lettered, 100u);
  EXPECT_GT(accepted - lettered, 100u);
}

// Texts nested far deeper than any recursion could go, accepted and
// rejected at their very end, where the position counts every character
// before it.
TEST(Grammar, ParsesAnyDepthAndReportsWhereItStops) {
  const std::size_t kDepth = 1000000;
  const std::string open(kDepth, '('), close(kDepth, ')');
  std::string minus_open;
  for (std::size_t i = 0; i < kDepth / 2; ++i)
    minus_open += "-(";
  const std::string position = std::to_string(2 * kDepth + 2);
  auto repeated = [](const std::string &part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
      text += part;
    return text;
  };
  const struct {
    std::string text;
    std::string tree;
    std::string diagnostic;
  } kCases[] = {
      {open + "1" + close, "1", ""},
      {open + "x" + close + "y", "(x*y)", ""},
      {minus_open + "1" + std::string(kDepth / 2, ')') + "^0", "", ""},
      {open + "1" + close + ")", "",
       "expecting end at position " + position + " near ')'\n"},
      {open + "1" + close.substr(1), "", "unexpected end of string\n"},
      {open + "1" + close.substr(1) + "]", "",
       "syntax error at position " + std::to_string(2 * kDepth + 1) +
           " near ']'\n"},
      {open + "1?2" + close, "",
       "syntax error at position " + std::to_string(kDepth + 4) +
           " near ')'\n"},
      // Failures with everything built still pending, all of it released:
      // a long chain, minus signs, operators and groups, conditions.
      {repeated("1+", kDepth) + ")", "",
       "syntax error at position " + std::to_string(2 * kDepth + 1) +
           " near ')'\n"},
      {std::string(kDepth, '-'), "", "unexpected end of string\n"},
      {repeated("1+-(", kDepth / 4) + "x^2$", "",
       "syntax error at position " + std::to_string(kDepth + 4) +
           " near '$'\n"},
      {repeated("1?(2*", kDepth / 5) + "1", "", "unexpected end of string\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.diagnostic);
    Node *tree = nullptr;
    auto o = captured([&] { tree = parse(c.text); });
    TreePtr owned(tree);
    EXPECT_EQ(o.out, c.diagnostic);
    if (c.diagnostic.empty()) {
      ASSERT_TRUE(owned);
      if (!c.tree.empty())
        EXPECT_EQ(bracketed(owned.get()), c.tree);
      else
        EXPECT_EQ(calculate_parse_tree(owned.get()), 1);
    } else {
      EXPECT_FALSE(owned);
    }
  }
}

} // namespace
} // namespace quorvex
