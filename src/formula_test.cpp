/*
 * Checks evaluation, reduction, substitution, line reading and number output against tables of
 * expected results. Trees are built node by node or parsed from text, held by a TreePtr that frees
 * them, and changed in place through a raw root pointer. Their shape is compared as fully
 * bracketed text and their values exactly, without a tolerance. The substitution tests feed
 * answers from an input stream and capture both output streams, so the order of prompts and
 * messages is part of what is checked.
 */
#include "formula.h"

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
using test::captured;
using test::cond;
using test::input;
using test::num;
using test::op;
using test::parsed;
using test::var;

const long double kInf = std::numeric_limits<long double>::infinity();
// NaN compares unequal to everything, itself included, so EXPECT_EQ can't expect it. Here it
// serves as an operand; NaN results go through std::isnan.
const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
// One more than the double nearest to 1 could hold, but exact in extended
// precision.
const long double kOnePlus = 1.0L + 0x1p-60L;

// Exact comparison is what separates the two precisions. 9007199254740992 + 1 needs 54 bits, so a
// sum in double would fall back to ...992. In the other direction, 1 + 2^-60 becomes exactly 1 as
// a double, so its square must be 1 and not slightly more.
TEST(FormulaEvaluation, ComputesInExtendedPrecisionWithDoublePowers) {
  // The type is overwritten by hand because no formula text yields such a node. The table row
  // below takes the pointer, and the loop frees it with the other trees.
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
  // The rows hold raw pointers, and each tree gets an owner only when its turn comes. EXPECT
  // rather than ASSERT lets the loop go on after a mismatch, so the trees of later rows are still
  // checked and freed.
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    TreePtr tree(c.tree);
    EXPECT_EQ(calculate_parse_tree(tree.get()), c.want);
  }
  TreePtr nan(op('/', num(0), num(0)));
  EXPECT_TRUE(std::isnan(calculate_parse_tree(nan.get())));
  // Proves that the power really goes through double: pow(2.0, 0.5) has 53 significant bits, while
  // the extended root carries more, so the two must differ.
  TreePtr sqrt2(op('^', num(2), num(0.5)));
  EXPECT_NE(calculate_parse_tree(sqrt2.get()), std::sqrt(2.0L));
}

// The condition is true when it differs from zero. Negative zero equals zero and selects the false
// branch; NaN differs from zero and selects the true one. 1e-4000 is nonzero only in extended
// precision: narrowed to double it would become 0 and lead into the null branch.
TEST(FormulaEvaluation, ConditionalComputesOnlyTheBranchItSelects) {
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

// Each row: a formula and its tree after one reduce, with full brackets.
const struct {
  const char *text;
  // The tree after a single call, which need not be the shortest form: x*x*x stops at ((x^2)*x),
  // and 2*x+2*x becomes 2*(2*x) because equal operands are doubled, not 4*x. Numbers appear here
  // as rounded text, such as 1.414213562, so exact values are left to a later test.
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

TEST(FormulaReduce, OneCallGivesTheseTrees) {
  for (const auto &c : kReduceCases) {
    SCOPED_TRACE(c.text);
    TreePtr tree(parsed(c.text));
    ASSERT_TRUE(tree);
    // Taken before the call and read after it. When x-x+y shrinks to y, the surviving operand has
    // to end up in this same record, since the owner's pointer is not updated.
    Node *root = tree.get();
    reduce(root);
    EXPECT_EQ(bracketed(root), c.after);
  }
}

TEST(FormulaReduce, LeavesLeavesAndNullAlone) {
  reduce(nullptr);
  TreePtr n(num(-0.0L)), x(var('x'));
  reduce(n.get());
  reduce(x.get());
  EXPECT_EQ(n->type, TYPE_NUMBER);
  // The sign bit is tested because -0.0 == 0.0 holds, so a plain comparison would miss a lost
  // sign.
  EXPECT_TRUE(std::signbit(n->data.value));
  EXPECT_EQ(x->type, TYPE_VARIABLE);
  EXPECT_EQ(x->data.name, 'x');
}

// Folding must match evaluation to the last bit. 1E400 shows why: its power of ten overflows as a
// double, so both ways must give infinity, although extended precision could hold 1e400.
TEST(FormulaReduce, NumbersAreFoldedAsEvaluationComputesThem) {
  const char *kTexts[] = {"2^0.5",   "1.5E2",      "1E-3",      "7/3",
                          "1/3+1/3", "2^-1*3-0.1", "1.1^1.1E1", "(1?0.1:2)*3",
                          "-2^0.5",  "0.1+0.2",    "1E400",     "2.5E-1*4"};
  for (const char *text : kTexts) {
    SCOPED_TRACE(text);
    TreePtr tree(parsed(text));
    ASSERT_TRUE(tree);
    // Has to come before reduce, which overwrites the tree it is given.
    long double want = calculate_parse_tree(tree.get());
    reduce(tree.get());
    ASSERT_EQ(tree->type, TYPE_NUMBER) << bracketed(tree.get());
    // Reached by -2^0.5: the minus sign belongs to the factor, so this is (-1*2)^0.5, a root of a
    // negative number, which is NaN.
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(tree->data.value));
    else
      EXPECT_EQ(tree->data.value, want);
  }
}

TEST(FormulaReduce, NumberAnswersFinishTheTree) {
  // After the variables are replaced by numbers, a second reduce leaves one
  // number: the one that evaluation gives.
  const struct {
    const char *text;
    long double x;
    // These results show why x/0 and 0^x may not be folded early. x/0 is NaN for x = 0 but
    // infinity for x = 2, and 0^x is 1, infinity or 0 for x = 0, -1 or 2.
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
    // The order of the walk doesn't matter, as every variable gets the same number. Number nodes
    // match no case and are simply dropped. For x-x?1:2 the first reduce has already removed x, so
    // nothing is replaced.
    while (!todo.empty()) {
      Node *n = todo.back();
      todo.pop_back();
      if (n->type == TYPE_VARIABLE) {
        // The record is changed where it stands, so the parent's pointer to it stays valid. Type
        // and value must change together, because the type tells which member of the data is in
        // use.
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
    reduce(tree.get());
    ASSERT_EQ(tree->type, TYPE_NUMBER) << bracketed(tree.get());
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(tree->data.value));
    else
      EXPECT_EQ(tree->data.value, c.want);
  }
}

// The return value together with the text written meanwhile; ok stays false unless the call
// reports success.
struct Substitution {
  bool ok = false;
  test::Output output;
};

Substitution substitute(Node **root, std::FILE *in) {
  Substitution s;
  // The call's result is carried out through the capture of s, because captured hands back only
  // the output.
  s.output = captured([&] { s.ok = replace_variables(root, in); });
  return s;
}

// Builds the expected prompts, one per letter and in that order. They follow each other without a
// newline, because the answers come from the input stream and are not echoed: "ab" gives "value of
// variable a: value of variable b: ".
std::string prompts(const char *letters) {
  std::string out;
  for (const char *p = letters; *p; ++p)
    out += std::string("value of variable ") + *p + ": ";
  return out;
}

// Each row: a formula, reduced once as the driver does; the answers; what is
// written; and the tree when the variables are gone.
const struct {
  const char *text;
  // Answers go to the variables in the order they are met from the left in the reduced tree, not
  // in the text: b*x+a becomes a+(b*x), so 1, 2, 3 go to a, b, x. A repeated variable uses one
  // answer, and a rejected line is followed by the same prompt again.
  const char *answers;
  std::string out;
  // Only the summary line goes to standard error; the parser's own diagnostic goes to standard
  // output, between two prompts.
  const char *err;
  // The answer is reduced before it is inserted, but the whole tree isn't reduced afterwards. For
  // x answered 2*y+3*y, the tree becomes 5*y, then y is asked for and 2 gives (5*2), not 10.
  const char *after;
} kSubstitutionCases[] = {
    {"b*x+a", "1\n2\n3\n", prompts("abx"), "", "(1+(2*3))"},
    {"b*(a+b)", "2\n3\n", prompts("ba"), "", "(2*(3+2))"},
    {"x?a:b", "1\n2\n3\n", prompts("xab"), "", "(1?2:3)"},
    {"x-x+y", "4\n", prompts("y"), "", "4"},
    {"0*x+z", "4\n", prompts("z"), "", "4"},
    {"x-x?a:b", "4\n", prompts("b"), "", "4"},
    {"x", "2*3\n", prompts("x"), "", "6"},
    {"x", "2*y+3*y\n2\n", prompts("xy"), "", "(5*2)"},
    {"x+y", "y+1\n2\n", prompts("xy"), "", "((1+2)+2)"},
    {"x", "z+1\n4\n", prompts("xz"), "", "(1+4)"},
    {"x", "x\nx+x\n5\n", prompts("xxx"), "", "(2*5)"},
    {"x", "\n7\n", prompts("x") + "unexpected end of string\n" + prompts("x"),
     "cannot create parse tree\n", "7"},
    {"x", " 2\n2\n",
     prompts("x") + "syntax error at position 1 near ' '\n" + prompts("x"),
     "cannot create parse tree\n", "2"},
    {"x*y", "1+\n(\n3\n4\n",
     prompts("x") + "unexpected end of string\n" + prompts("x") +
         "unexpected end of string\n" + prompts("xy"),
     "cannot create parse tree\ncannot create parse tree\n", "(3*4)"},
    {"x", "2\r\n3\n",
     prompts("x") + "expecting end at position 2 near '\r'\n" + prompts("x"),
     "cannot create parse tree\n", "3"},
    {"x", "12", prompts("x"), "", "12"},
    {"x", "1E3x\n2\n", prompts("xx"), "", "(2*1000)"},
};

TEST(FormulaSubstitution, AsksForEachVariableAndInsertsTheReducedAnswer) {
  for (const auto &c : kSubstitutionCases) {
    SCOPED_TRACE(std::string(c.text) + " answered " + c.answers);
    TreePtr tree(parsed(c.text));
    ASSERT_TRUE(tree);
    reduce(tree.get());
    test::FilePtr in = input(c.answers);
    ASSERT_TRUE(in);
    Node *root = tree.get();
    Substitution s = substitute(&root, in.get());
    EXPECT_TRUE(s.ok);
    // The root is passed by address, yet it must come back unchanged, as the TreePtr still owns
    // that record.
    EXPECT_EQ(root, tree.get());
    EXPECT_EQ(s.output.out, c.out);
    EXPECT_EQ(s.output.err, c.err);
    EXPECT_EQ(bracketed(tree.get()), c.after);
  }
}

// The tree also keeps its shape: 1+2*3 is not folded to 7, because substitution leaves a tree
// without variables alone.
TEST(FormulaSubstitution, FormulaWithoutVariablesReadsNothing) {
  TreePtr tree(parsed("1+2*3"));
  ASSERT_TRUE(tree);
  test::FilePtr in = input("5\n");
  Node *root = tree.get();
  Substitution s = substitute(&root, in.get());
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.output.out, "");
  EXPECT_EQ(s.output.err, "");
  EXPECT_EQ(bracketed(tree.get()), "(1+(2*3))");
  // The line still waiting in the stream proves that nothing was consumed.
  std::string rest;
  ASSERT_TRUE(read_line(in.get(), rest));
  EXPECT_EQ(rest, "5");
}

// A subtree shared by two parents would be freed twice and changed twice by an in-place reduce.
// The answer y+1 is stored as 1+y in both places, and the 3 then goes into each copy.
TEST(FormulaSubstitution, EveryOccurrenceGetsItsOwnCopy) {
  TreePtr tree(parsed("x-x/2"));
  ASSERT_TRUE(tree);
  reduce(tree.get());
  ASSERT_EQ(bracketed(tree.get()), "(x-(x/2))");
  test::FilePtr in = input("y+1\n3\n");
  Node *root = tree.get();
  Substitution s = substitute(&root, in.get());
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.output.out, prompts("xy"));
  EXPECT_EQ(bracketed(tree.get()), "((1+3)-((1+3)/2))");
  Node *first = tree->data.op.left;
  // The right side is the division, so its left operand is the second copy of (1+3).
  Node *second = tree->data.op.right->data.op.left;
  EXPECT_NE(first, second);
  // The children are compared too, since a copy of the top record alone would pass the check above
  // and still share them.
  EXPECT_NE(first->data.op.left, second->data.op.left);
  EXPECT_NE(first->data.op.right, second->data.op.right);
  // Reducing both copies in one tree gives 4-4/2, which is 2.
  reduce(tree.get());
  EXPECT_EQ(bracketed(tree.get()), "2");
}

// With x as the whole tree there is no parent to relink, so the conditional must be written into
// the root record itself. Its own variable a is then asked for, and the result stays unfolded.
TEST(FormulaSubstitution, TheRootRecordItselfTakesTheValue) {
  TreePtr tree(var('x'));
  Node *root = tree.get();
  test::FilePtr in = input("a?1:2\n0\n");
  Substitution s = substitute(&root, in.get());
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(root, tree.get());
  EXPECT_EQ(s.output.out, prompts("xa"));
  EXPECT_EQ(bracketed(tree.get()), "(0?1:2)");
}

TEST(FormulaSubstitution, ReadsAnAnswerLineWhole) {
  std::string answer = "1";
  // Makes a line of 601 characters. Were it read in pieces, the remainder would be left over or a
  // piece such as "1+" would fail to parse, which the prompt and error checks would show.
  for (int i = 0; i < 300; ++i)
    answer += "+0";
  TreePtr tree(var('x'));
  Node *root = tree.get();
  test::FilePtr in = input(answer + "\n");
  Substitution s = substitute(&root, in.get());
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.output.out, prompts("x"));
  EXPECT_EQ(s.output.err, "");
  EXPECT_EQ(bracketed(tree.get()), "1");
}

// Failure does not undo earlier answers: a+b answered only with 1 is left as (1+b), and y*y stays
// inserted as y^2 when no value for y follows. Each such tree is still complete and is freed by
// its owner as usual.
TEST(FormulaSubstitution, EndOfInputGivesUpAndKeepsTheTreeWhole) {
  const struct {
    const char *text;
    const char *answers;
    std::string out;
    const char *err;
    const char *tree;
  } kCases[] = {
      {"x", "", prompts("x"), "cannot read value of variable x\n", "x"},
      {"x", "(\n", prompts("x") + "unexpected end of string\n" + prompts("x"),
       "cannot create parse tree\ncannot read value of variable x\n", "x"},
      {"a+b", "1\n", prompts("ab"), "cannot read value of variable b\n",
       "(1+b)"},
      {"x", "y*y\n", prompts("xy"), "cannot read value of variable y\n",
       "(y^2)"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " answered " + c.answers);
    TreePtr tree(parsed(c.text));
    ASSERT_TRUE(tree);
    reduce(tree.get());
    test::FilePtr in = input(c.answers);
    Node *root = tree.get();
    Substitution s = substitute(&root, in.get());
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(root, tree.get());
    EXPECT_EQ(s.output.out, c.out);
    EXPECT_EQ(s.output.err, c.err);
    EXPECT_EQ(bracketed(tree.get()), c.tree);
  }
}

TEST(FormulaSubstitution, AnswerWithANulByteIsAskedForAgain) {
  TreePtr tree(var('x'));
  Node *root = tree.get();
  // The explicit length of 5 is needed because a string built from the bare literal would end at
  // the NUL. The first line is then "1", NUL; taken as ending at the NUL it would pass as 1, so
  // the result 2 shows that it was refused.
  test::FilePtr in = input(std::string("1\0\n2\n", 5));
  Substitution s = substitute(&root, in.get());
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.output.err, "cannot create parse tree\n");
  EXPECT_EQ(bracketed(tree.get()), "2");
}

// Only the newline is removed: carriage returns, spaces and NUL bytes stay. A last line without a
// newline still counts, an empty line is a line, and an empty stream gives none.
TEST(FormulaReadLine, ReturnsEachLineWithoutItsNewline) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } kCases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"\n\n", {"", ""}},
      {"a\r\n", {"a\r"}},
      {" x \n", {" x "}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {std::string(5000, '7') + "\nz", {std::string(5000, '7'), "z"}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 10));
    test::FilePtr in = input(c.text);
    ASSERT_TRUE(in);
    std::vector<std::string> lines;
    for (std::string line; read_line(in.get(), line);)
      lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    // read_line returns false for a read error as well as for the end, so this confirms that the
    // loop stopped at the end.
    EXPECT_FALSE(std::ferror(in.get()));
  }
}

} // namespace
} // namespace quorvex

namespace quorvex {
namespace {

// Result lines are written without printf for speed; the digits must be
// printf's own, to the last rounding of a tie.
TEST(FormulaOutput, ValuesAreWrittenAsPrintfWritesThem) {
  // Picked for edges: ties such as 0.5, 1.5 and 2.5, which printf rounds to even (0, 2, 2) at
  // precision 0; small negatives that keep their sign as -0; the last value that fits 64 bits and
  // the next one; and infinities and NaNs of both signs.
  std::vector<long double> values = {0.0L,
                                     -0.0L,
                                     0.5L,
                                     1.5L,
                                     2.5L,
                                     -2.5L,
                                     1.125L,
                                     0.125L,
                                     -0.001L,
                                     1e-20L,
                                     -1e-30L,
                                     18446744073709551615.0L,
                                     18446744073709551616.0L,
                                     1e30L,
                                     1e300L,
                                     1.0L / 3,
                                     2.0L / 3,
                                     0.1L,
                                     1e19L - 0.5L,
                                     HUGE_VALL,
                                     -HUGE_VALL,
                                     std::nanl(""),
                                     -std::nanl("")};
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    long double mantissa =
        static_cast<long double>(rng()) / 18446744073709551616.0L;
    // Gives -80 to 79. The remainder is converted to int before the subtraction, which in unsigned
    // arithmetic would wrap around for remainders below 80.
    int exponent = static_cast<int>(rng() % 160) - 80;
    long double v = std::ldexp(mantissa, exponent);
    values.push_back(rng() % 2 ? v : -v);
    // Exact ties at the printed decimals.
    values.push_back(static_cast<long double>(rng() % 100000) / 8);
  }
  for (long double v : values)
    for (int precision : {0, 1, 2, 3, 5, 10, 17, 19, 20, 65}) {
      // Roomy enough for any extended value: the largest has 4933 digits before the point, and a
      // sign, the point, 65 decimals and the NUL come on top.
      char want[6000];
      std::snprintf(want, sizeof want, "%.*Lf", precision, v);
      // The leading x shows that the value is appended and existing text is kept.
      std::string got = "x";
      append_value(got, v, precision);
      // Stops at the first mismatch, as some 400,000 comparisons could otherwise flood the log.
      // The value in the message is narrowed to double and may differ slightly from the one
      // tested.
      ASSERT_EQ(got, std::string("x") + want)
          << "value " << static_cast<double>(v) << " precision " << precision;
    }
}

} // namespace
} // namespace quorvex
