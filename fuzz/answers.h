// What the fuzz targets share: a census of a tree, and a stream of answers
// that stops before the answers grow the tree past a given size.
#pragma once

#include "node.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace quorvex::fuzz {

/// Ends the run with `what` on standard error unless `ok`.
void check(bool ok, const char *what);

struct Census {
  std::size_t nodes = 0;
  std::size_t variables = 0;
  bool nan = false;
};

/// Counts the nodes and variables of a tree and tells whether a number is
/// NaN; iterative, so that any depth is safe.
Census take_census(const Node *root);

/// A read stream of answers, one line per read. Each answer is copied into
/// every occurrence of its variable, so a few lines such as (b+c)*(c+b)
/// double the tree again and again; growth the user asks for is no fault.
/// Before each line the stream looks at the tree at *root and ends instead
/// if that line could take it past `max_nodes` nodes.
class Answers {
public:
  Answers(const std::string &text, Node *const *root, std::size_t max_nodes);
  Answers(const Answers &) = delete;
  Answers &operator=(const Answers &) = delete;
  ~Answers();

  std::FILE *stream() const { return stream_; }
  /// The bytes handed out so far: the answers read, and the start of the
  /// one being read.
  std::size_t consumed() const {
    return static_cast<std::size_t>(next_ - begin_);
  }

private:
  static ssize_t read(void *cookie, char *buffer, std::size_t size);

  const char *begin_;
  const char *next_;
  const char *end_;
  Node *const *root_;
  std::size_t max_nodes_;
  bool at_line_start_ = true;
  std::FILE *stream_;
};

} // namespace quorvex::fuzz
