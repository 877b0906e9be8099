// Asking for variables and putting the answers in.
#include "substitute.h"

#include "grammar.h"
#include "io.h"
#include "reduce.h"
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
using test::input;
using test::op;
using test::parsed;
using test::var;

struct Substitution {
  bool ok = false;
  test::Output output;
};

Substitution substitute(Node **root, std::FILE *in) {
  Substitution s;
  s.output = captured([&] { s.ok = replace_variables(root, in); });
  return s;
}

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
  const char *answers;
  std::string out;
  const char *err;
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

TEST(Substitute, AsksForEachVariableAndInsertsTheReducedAnswer) {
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
    EXPECT_EQ(root, tree.get());
    EXPECT_EQ(s.output.out, c.out);
    EXPECT_EQ(s.output.err, c.err);
    EXPECT_EQ(bracketed(tree.get()), c.after);
  }
}

TEST(Substitute, FormulaWithoutVariablesReadsNothing) {
  TreePtr tree(parsed("1+2*3"));
  ASSERT_TRUE(tree);
  test::FilePtr in = input("5\n");
  Node *root = tree.get();
  Substitution s = substitute(&root, in.get());
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.output.out, "");
  EXPECT_EQ(s.output.err, "");
  EXPECT_EQ(bracketed(tree.get()), "(1+(2*3))");
  std::string rest;
  ASSERT_TRUE(read_line(in.get(), rest));
  EXPECT_EQ(rest, "5");
}

TEST(Substitute, EveryOccurrenceGetsItsOwnCopy) {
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
  Node *second = tree->data.op.right->data.op.left;
  EXPECT_NE(first, second);
  EXPECT_NE(first->data.op.left, second->data.op.left);
  EXPECT_NE(first->data.op.right, second->data.op.right);
  reduce(tree.get());
  EXPECT_EQ(bracketed(tree.get()), "2");
}

TEST(Substitute, TheRootRecordItselfTakesTheValue) {
  TreePtr tree(var('x'));
  Node *root = tree.get();
  test::FilePtr in = input("a?1:2\n0\n");
  Substitution s = substitute(&root, in.get());
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(root, tree.get());
  EXPECT_EQ(s.output.out, prompts("xa"));
  EXPECT_EQ(bracketed(tree.get()), "(0?1:2)");
}

TEST(Substitute, ReadsAnAnswerLineWhole) {
  std::string answer = "1";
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

TEST(Substitute, EndOfInputGivesUpAndKeepsTheTreeWhole) {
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

TEST(Substitute, AnswerWithANulByteIsAskedForAgain) {
  TreePtr tree(var('x'));
  Node *root = tree.get();
  test::FilePtr in = input(std::string("1\0\n2\n", 5));
  Substitution s = substitute(&root, in.get());
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.output.err, "cannot create parse tree\n");
  EXPECT_EQ(bracketed(tree.get()), "2");
}

// Each row: a formula, reduced once; the given values; the answers typed,
// with none meaning that nothing is asked; what is written; and the tree
// afterwards.
const struct {
  const char *text;
  std::vector<const char *> given; // NAME=FORMULA
  const char *answers;
  std::string out;
  const char *after;
} kGivenCases[] = {
    {"b*x+a", {"b=2"}, "1\n3\n", prompts("ax"), "(1+(2*3))"},
    {"x*y", {"x=y+1", "y=2"}, "", "", "((1+2)*2)"},
    {"x", {"x=2*3"}, "", "", "6"},
    // A given letter that an answer brings in takes its value too.
    {"x", {"y=4"}, "y+1\n", prompts("x"), "(1+4)"},
    // As after a typed answer, an earlier letter comes back in a new pass.
    {"x+y", {"y=x"}, "2\n3\n", prompts("xx"), "(2+3)"},
    // Without input, the letters without a value stay.
    {"x*y+z", {"x=2"}, nullptr, "", "(z+(2*y))"},
    {"x*y", {"x=z+1"}, nullptr, "", "((1+z)*y)"},
    {"x", {}, nullptr, "", "x"},
};

// The table of given values of NAME=FORMULA texts, and the trees it holds.
struct Given {
  std::vector<TreePtr> values;
  GivenValues table;
  explicit Given(const std::vector<const char *> &texts) {
    for (const char *g : texts) {
      values.emplace_back(parsed(g + 2));
      table.of[static_cast<unsigned char>(g[0])] = values.back().get();
    }
  }
};

TEST(Substitute, GivenValuesStandForTypedAnswers) {
  for (const auto &c : kGivenCases) {
    SCOPED_TRACE(c.text);
    TreePtr tree(parsed(c.text));
    reduce(tree.get());
    Given g(c.given);
    const std::vector<TreePtr> &values = g.values;
    const GivenValues &given = g.table;
    test::FilePtr in = input(c.answers ? c.answers : "");
    Node *root = tree.get();
    bool ok = false;
    test::Output o = captured([&] {
      ok = replace_variables(&root, c.answers ? in.get() : nullptr, &given);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(root, tree.get());
    EXPECT_EQ(bracketed(tree.get()), c.after);
    // The given trees are copied, never taken over.
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(bracketed(values[i].get()),
                bracketed(parsed(c.given[i] + 2).get()));
  }
}

// Each row: a formula, reduced once; the given values; the answers typed;
// and what the transcript holds afterwards: the answers put in as
// "name=text" words, the given letters taken, the lines read and the
// failure. Prompts and the diagnostics of rejected answers go to the
// transcript's stream, never to standard output.
TEST(Substitute, TranscriptRecordsWhatWasAskedAndTaken) {
  const struct {
    const char *text;
    std::vector<const char *> given;
    const char *answers;
    const char *asked;
    const char *taken;
    long lines;
    const char *failure;
    std::string out; // what the transcript's stream receives
    const char *err;
  } kCases[] = {
      {"b*x+a", {}, "1\n2\n3\n", "a=1 b=2 x=3", "", 3, "", prompts("abx"), ""},
      {"b*x+a", {"b=2"}, "1\n3\n", "a=1 x=3", "b", 2, "", prompts("ax"), ""},
      // A rejected answer is read but not put in.
      {"x",
       {},
       "\n1+\n7\n",
       "x=7",
       "",
       3,
       "",
       prompts("x") + "unexpected end of string\n" + prompts("x") +
           "unexpected end of string\n" + prompts("x"),
       "cannot create parse tree\ncannot create parse tree\n"},
      // A letter asked again in a later pass is recorded each time.
      {"x", {}, "x+1\n2\n", "x=x+1 x=2", "", 2, "", prompts("xx"), ""},
      // A given letter is recorded once, however often it goes in.
      {"x+y", {"y=x"}, "2\n3\n", "x=2 x=3", "y", 2, "", prompts("xx"), ""},
      {"x*y", {"x=y+1", "y=2"}, "", "", "xy", 0, "", "", ""},
      {"a+b",
       {},
       "1\n",
       "a=1",
       "",
       1,
       "cannot read value of variable b",
       prompts("ab"),
       "cannot read value of variable b\n"},
      {"2+3", {}, "1\n", "", "", 0, "", "", ""},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " answered " + c.answers);
    TreePtr tree(parsed(c.text));
    reduce(tree.get());
    Given g(c.given);
    const GivenValues &given = g.table;
    test::FilePtr in = input(c.answers);
    test::FilePtr out(std::tmpfile());
    ASSERT_TRUE(out);
    Transcript t;
    t.out = out.get();
    Node *root = tree.get();
    bool ok = false;
    test::Output o =
        captured([&] { ok = replace_variables(&root, in.get(), &given, &t); });
    EXPECT_EQ(ok, *c.failure == '\0');
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
    std::string written(c.out.size() + 16, '\0');
    std::rewind(out.get());
    written.resize(std::fread(&written[0], 1, written.size(), out.get()));
    EXPECT_EQ(written, c.out);
    std::string asked;
    for (const Transcript::Answer &a : t.asked)
      asked +=
          (asked.empty() ? "" : " ") + std::string(1, a.name) + "=" + a.text;
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(t.given, c.taken);
    EXPECT_EQ(t.lines, c.lines);
    EXPECT_EQ(t.failure, c.failure);
  }
}

} // namespace
} // namespace quorvex
