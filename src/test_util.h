// Helpers shared by the unit tests: tree builders, a fully bracketed printer
// that shows a tree's exact shape, and capture of the standard streams.
#pragma once

#include "eval.h"
#include "grammar.h"
#include "list.h"
#include "node.h"
#include "ops.h"
#include "order.h"
#include "print.h"
#include "reference.h"
#include "text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

/// The characters of the operator table's rows in code order, so that the
/// random formulas of the tests hold every operator the table has; with
/// `binary`, only the rows that the grammar reads between two operands.
inline std::string operator_characters(bool binary = false) {
  std::string all;
  for (std::int32_t code = OP_ADD; code < INVALID; ++code)
    if (!binary || op_of(code)->level != LEVEL_NONE)
      all += op_of(code)->character;
  return all;
}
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

// Random trees for the evaluation and release tests, built straight from
// records so that they hold what no parse builds: numbers of every kind
// (zeros of both signs, NaN, infinities, values beyond double), variables,
// records of no known type, operators with and without an arithmetic, and
// conditionals whose branch left out is sometimes missing. Some operands are
// chains hundreds of levels deep, leaning either way or zigzagging.
class RandomTrees {
public:
  explicit RandomTrees(unsigned seed) : rng_(seed) {}

  /// A new tree of roughly `budget` nodes besides its chains.
  Node *tree(int budget) {
    if (budget <= 1 || below(8) == 0)
      return leaf();
    if (!in_chain_ && below(12) == 0)
      return chain(20 + static_cast<int>(below(400)));
    int left = static_cast<int>(below(static_cast<unsigned>(budget)));
    if (below(6) == 0) {
      Node *condition = tree(left / 2);
      Node *true_ = tree(budget - left);
      Node *false_ = tree(left / 2);
      if (below(3) == 0) {
        // The branch that is not taken may be missing: the value must not
        // depend on it. The condition's value picks it, as evaluation does.
        bool taken_true = reference::calculate(condition) != 0;
        delete_tree(taken_true ? false_ : true_);
        (taken_true ? false_ : true_) = nullptr;
      }
      return cond(condition, true_, false_);
    }
    Node *l = tree(left);
    return op(operator_character(), l, tree(budget - left - 1));
  }

  /// A chain of `length` operators, each with a small operand beside the
  /// rest of the chain, on a side drawn anew at each level.
  Node *chain(int length) {
    // The small operands hold no chains of their own, which would multiply.
    in_chain_ = true;
    Node *t = leaf();
    int lean = static_cast<int>(below(3)); // left, right, or either
    for (int i = 0; i < length; ++i) {
      bool right = lean == 2 ? below(2) == 0 : lean == 1;
      Node *small = tree(3);
      t = right ? op(operator_character(), small, t)
                : op(operator_character(), t, small);
    }
    in_chain_ = false;
    return t;
  }

private:
  unsigned below(unsigned n) {
    return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_);
  }
  // Every row of the table, and '#', which names none.
  char operator_character() {
    static const std::string kCharacters = operator_characters() + '#';
    return kCharacters[below(static_cast<unsigned>(kCharacters.size()))];
  }
  Node *leaf() {
    // The last is one more than the double nearest to 1 could hold.
    static const long double kValues[] = {
        0,      -0.0L,   1,        -1,
        2,      0.5,     3,        -7,
        1e300L, 1e-300L, kNaN,     kInf,
        -kInf,  1e4000L, 1e-4000L, 0x1.000000000000001p0L};
    switch (below(16)) {
    case 0:
      return var(static_cast<char>('a' + below(26)));
    case 1: {
      Node *n = new_node();
      n->type = below(2) == 0 ? INVALID : 66; // only INVALID is reported
      return n;
    }
    case 2:
    case 3:
      return num(std::uniform_real_distribution<long double>(-50, 50)(rng_));
    default:
      return num(kValues[below(sizeof kValues / sizeof kValues[0])]);
    }
  }

  std::mt19937 rng_;
  bool in_chain_ = false;
};

// The order in which delete_tree releases a tree, and which evaluation that
// releases as it goes must keep: a node's leaf children from left to right,
// then the node, then its compound children from right to left, each with
// its whole tree. Written as the recursion it is; test trees are a few
// hundred levels deep at most.
inline void release_order(const Node *n, std::vector<const Node *> &out) {
  if (!n)
    return;
  int arity = arity_of(n);
  for (int i = 0; i < arity; ++i) {
    const Node *k = *child_slot(const_cast<Node *>(n), i);
    if (k && arity_of(k) == 0)
      out.push_back(k);
  }
  out.push_back(n);
  for (int i = arity; i-- > 0;) {
    const Node *k = *child_slot(const_cast<Node *>(n), i);
    if (k && arity_of(k) > 0)
      release_order(k, out);
  }
}

// The next `count` records that new_node hands out, in that order; they are
// given back at once.
inline std::vector<const Node *> next_records(std::size_t count) {
  std::vector<Node *> taken;
  for (std::size_t i = 0; i < count; ++i)
    taken.push_back(new_node());
  for (Node *n : taken)
    delete_node(n);
  return {taken.begin(), taken.end()};
}

// Whether released records come back last released, first out, as they do
// from the node pool: the next records then show in reverse the order of
// the last release. Builds that take every record from the allocator may
// not tell.
inline bool records_come_back_in_reverse() {
  std::vector<const Node *> first = next_records(16);
  std::vector<const Node *> again = next_records(16);
  return std::vector<const Node *>(first.rbegin(), first.rend()) == again;
}

// What quorvex itself reads from a number's text: the parser and
// evaluation, against which the number writer's model of them is held.
inline long double read_value(const std::string &text) {
  TreePtr tree(parse(text));
  return tree ? calculate_parse_tree(tree.get()) : kNaN;
}

// Whether two long doubles are the same 80 bits that hold a value, or both
// NaN.
inline bool same_bits(long double a, long double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 10) == 0;
}

} // namespace quorvex::test
