// The census of a tree and the guarded stream of answers.
#include "answers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace quorvex::fuzz {

void check(bool ok, const char *what) {
  if (ok)
    return;
  // Straight to the descriptor: a target may have pointed stderr elsewhere
  // while the check runs.
  dprintf(STDERR_FILENO, "fuzz: %s\n", what);
  std::abort();
}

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

Answers::Answers(const std::string &text, Node *const *root,
                 std::size_t max_nodes)
    : begin_(text.data()), next_(text.data()), end_(text.data() + text.size()),
      root_(root), max_nodes_(max_nodes) {
  cookie_io_functions_t io{read, nullptr, nullptr, nullptr};
  stream_ = fopencookie(this, "r", io);
  check(stream_ != nullptr, "fopencookie failed");
}

Answers::~Answers() { std::fclose(stream_); }

ssize_t Answers::read(void *cookie, char *buffer, std::size_t size) {
  auto *a = static_cast<Answers *>(cookie);
  auto left = static_cast<std::size_t>(a->end_ - a->next_);
  if (left == 0)
    return 0;
  const auto *newline =
      static_cast<const char *>(std::memchr(a->next_, '\n', left));
  std::size_t length =
      newline ? static_cast<std::size_t>(newline + 1 - a->next_) : left;
  if (a->at_line_start_) {
    // An answer of n characters holds at most 2n + 1 nodes: unary minus
    // adds two, every other character at most one.
    Census c = take_census(*a->root_);
    if (c.nodes + c.variables * (2 * length + 1) > a->max_nodes_)
      return 0;
  }
  // A line longer than the stream's buffer comes in pieces; only its first
  // piece is guarded.
  a->at_line_start_ = length <= size;
  length = std::min(length, size);
  std::memcpy(buffer, a->next_, length);
  a->next_ += length;
  return static_cast<ssize_t>(length);
}

} // namespace quorvex::fuzz
