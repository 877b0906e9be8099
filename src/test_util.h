// Helpers shared by the unit tests: tree builders, a fully bracketed printer
// that shows a tree's exact shape, and capture of the standard streams.
#pragma once

#include "grammar.h"
#include "list.h"
#include "node.h"
#include "ops.h"
#include "order.h"
#include "print.h"
#include "text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace quorvex::test {

inline const long double kInf = std::numeric_limits<long double>::infinity();
inline const long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// Builders. Each returns a new record owned by the caller; nested calls hand
// their results to the enclosing node, so only the outermost needs a TreePtr.
inline Node *num(long double v) {
  Node *n = new_number_node(0.0);
  n->data.value = v; // store directly: new_number_node would round to double
  return n;
}
inline Node *var(char name) { return new_variable_node(name); }
inline Node *op(char c, Node *left, Node *right) {
  return set_childs(new_operator_node(c), left, right);
}
inline Node *cond(Node *condition, Node *true_, Node *false_) {
  return new_conditional_node(condition, true_, false_);
}

// A number as the bracketed printer writes it: short, but exact enough that
// values which differ in the tests print differently.
inline std::string number_text(long double v) {
  if (std::isnan(v))
    return "nan"; // the sign of a NaN depends on how it was made
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10Lg", v);
  return buffer;
}

// Writes every operator node in brackets, so that the tree's shape can be read
// off the text: ((2*a)*b), (c+(a+b)), (x?1:2). A null child shows as "null".
inline std::string bracketed(const Node *n) {
  if (!n)
    return "null";
  switch (kind_of(n)) {
  case Kind::number:
    return number_text(n->data.value);
  case Kind::variable:
    return std::string(1, n->data.name);
  case Kind::operator_:
    return "(" + bracketed(n->data.op.left) + otoa(n->data.op.operator_) +
           bracketed(n->data.op.right) + ")";
  case Kind::conditional:
    return "(" + bracketed(n->data.con.condition) + "?" +
           bracketed(n->data.con.true_) + ":" + bracketed(n->data.con.false_) +
           ")";
  case Kind::invalid:
    break;
  }
  return "<type " + std::to_string(n->type) + ">";
}

// The listed nodes in list order, bracketed and separated by ", ".
inline std::string listed(const List *l) {
  if (!l)
    return "null list";
  std::string out;
  for (const Element *e = l->first; e; e = e->next) {
    if (!out.empty())
      out += ", ";
    out += bracketed(e->node);
  }
  return out;
}

// Parses a text that the test expects to be accepted, through the overload
// that the program calls; fails the test (and returns null) when the parser
// rejects it or prints anything.
inline TreePtr parsed(const std::string &text) {
  testing::internal::CaptureStdout();
  TreePtr tree(parse(text));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(tree) << "rejected: " << text << ": " << out;
  EXPECT_EQ(out, "") << text;
  return tree;
}

struct Output {
  std::string out;
  std::string err;
};

// Runs f with standard output and standard error captured.
template <typename F> Output captured(F &&f) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::forward<F>(f)();
  Output o;
  o.err = testing::internal::GetCapturedStderr();
  o.out = testing::internal::GetCapturedStdout();
  return o;
}

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A stream positioned at the start of `text`, standing in for the terminal.
inline FilePtr input(const std::string &text) {
  FilePtr f(std::tmpfile());
  if (f) {
    std::fwrite(text.data(), 1, text.size(), f.get());
    std::rewind(f.get());
  }
  return f;
}

} // namespace quorvex::test
