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

} // namespace quorvex
