// Drives arbitrary bytes through the whole pipeline the driver runs for one
// formula: the first line of the input is the formula, every further line an
// answer to a prompt for a variable's value.

#include "eval.h"
#include "grammar.h"
#include "node.h"
#include "reduce.h"
#include "substitute.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace {

using namespace quorvex;

// Longer inputs only make each run slower: the formula and its answers are
// typed by a person, and no fault needs more than this to show.
constexpr std::size_t kMaxInput = 4096;

// Each answer is copied into every occurrence of its variable, so a few lines
// such as (b+c)*(c+b) double the tree again and again. Growth the user asks
// for is no fault; the answers stop once the next one could take the tree
// past the size of a tree parsed from the longest input.
constexpr std::size_t kMaxNodes = 2 * kMaxInput;

void check(bool ok, const char *what) {
  if (ok)
    return;
  std::fprintf(stderr, "fuzz_pipeline: %s\n", what);
  std::abort();
}

struct Census {
  std::size_t nodes = 0;
  std::size_t variables = 0;
  bool nan = false;
};

// Iterative, because a tree of a long formula may be deeper than the stack of
// a recursive walk allows.
Census take_census(const Node *root) {
  Census c;
  std::vector<const Node *> todo{root};
  while (!todo.empty()) {
    const Node *n = todo.back();
    todo.pop_back();
    if (!n)
      continue;
    ++c.nodes;
    switch (n->type) {
    case TYPE_NUMBER:
      c.nan = c.nan || std::isnan(n->data.value);
      break;
    case TYPE_VARIABLE:
      ++c.variables;
      break;
    case TYPE_OPERATOR:
      todo.push_back(n->data.op.left);
      todo.push_back(n->data.op.right);
      break;
    case TYPE_CONDITIONAL:
      todo.push_back(n->data.con.condition);
      todo.push_back(n->data.con.true_);
      todo.push_back(n->data.con.false_);
      break;
    default:
      check(false, "node of unknown type");
    }
  }
  return c;
}

// The answers stream hands out at most one line per read, so that the guard
// on the size of the tree runs before every answer.
struct Answers {
  const char *next;
  const char *end;
  Node *const *root;
  bool at_line_start;
};

ssize_t read_answers(void *cookie, char *buffer, std::size_t size) {
  auto *a = static_cast<Answers *>(cookie);
  auto left = static_cast<std::size_t>(a->end - a->next);
  if (left == 0)
    return 0;
  const auto *newline =
      static_cast<const char *>(std::memchr(a->next, '\n', left));
  std::size_t length =
      newline ? static_cast<std::size_t>(newline + 1 - a->next) : left;
  if (a->at_line_start) {
    // An answer of n characters holds at most 2n + 1 nodes: unary minus
    // adds two, every other character at most one.
    Census c = take_census(*a->root);
    if (c.nodes + c.variables * (2 * length + 1) > kMaxNodes)
      return 0;
  }
  // A line longer than the stream's buffer comes in pieces; only its first
  // piece is guarded.
  a->at_line_start = length <= size;
  length = std::min(length, size);
  std::memcpy(buffer, a->next, length);
  a->next += length;
  return static_cast<ssize_t>(length);
}

void run(const std::string &formula, const std::string &answers) {
  TreePtr tree(parse(formula));
  if (!tree)
    return;
  reduce(tree.get());

  Node *root = tree.get();
  Answers a{answers.data(), answers.data() + answers.size(), &root, true};
  cookie_io_functions_t io{read_answers, nullptr, nullptr, nullptr};
  std::FILE *in = fopencookie(&a, "r", io);
  check(in != nullptr, "fopencookie failed");
  bool answered = replace_variables(&root, in);
  std::fclose(in);
  check(root == tree.get(), "substitution moved the root");

  reduce(root);
  Census after = take_census(root);
  if (answered) {
    check(after.variables == 0, "variable left after substitution");
    check(root->type == TYPE_NUMBER,
          "variable-free tree not folded to a number");
  }
  // Evaluation counts a variable left by a failed substitution as 0.
  (void)calculate_parse_tree(root);

  std::optional<std::string> text = get_formula(root);
  check(text.has_value(), "no formula text for a tree");
  TreePtr copy(copy_tree(root));
  check(copy != nullptr, "no copy of a tree");
  check(get_formula(copy.get()) == text, "copy has another formula text");
  if (!after.nan)
    check(cmp_trees(root, copy.get()) == 1, "tree differs from its copy");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  // Prompts and parser diagnostics go to standard output; nobody reads them.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  std::string input(reinterpret_cast<const char *>(data),
                    std::min(size, kMaxInput));
  std::size_t newline = input.find('\n');
  if (newline == std::string::npos)
    run(input, std::string());
  else
    run(input.substr(0, newline), input.substr(newline + 1));
  return 0;
}
