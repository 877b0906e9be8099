// Substitution of the values of variables, asked for on standard output.
#pragma once

#include "node.h"

#include <cstdio>

namespace quorvex {

/// Asks on standard output for the value of every variable of the tree and
/// reads the answers from `in`, until no variable is left. Returns false,
/// after a message on standard error, when `in` ends or fails before an
/// answer is given; the tree is then still whole and owned by the caller.
bool replace_variables(Node **root, std::FILE *in = stdin);

/// Answers given in advance, by letter: each a tree as parsed, owned by
/// whoever fills the table; a null entry means the letter is asked for.
struct GivenValues {
  const Node *of[128] = {};
};

/// The same, but a letter with an entry in `given` takes that answer,
/// without a prompt, every time it would be asked. With a null `in` nothing
/// is asked and the letters without a given value stay in the tree.
bool replace_variables(Node **root, std::FILE *in, const GivenValues *given);

} // namespace quorvex
