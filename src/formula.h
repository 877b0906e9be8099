// Numeric evaluation, algebraic reduction and variable substitution.
#pragma once

#include "node.h"

#include <cstdio>
#include <string>

namespace quorvex {

/// Returns the value of the tree in extended precision; variables count 0.
long double calculate_parse_tree(const Node *root);

/// Simplifies the tree in place; `root` stays the root record. Null is fine.
void reduce(Node *root);

/// Asks on standard output for the value of every variable of the tree and
/// reads the answers from `in`, until no variable is left. Returns false,
/// after a message on standard error, when `in` ends or fails before an
/// answer is given; the tree is then still whole and owned by the caller.
bool replace_variables(Node **root, std::FILE *in = stdin);

/// Appends `v` written as printf's "%.*Lf" writes it.
void append_value(std::string &out, long double v, int precision);

/// Reads one line whole into `line`, without its trailing newline; false at
/// the end of the stream or on a read error (tell them apart with ferror).
bool read_line(std::FILE *in, std::string &line);

} // namespace quorvex
