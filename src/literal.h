// Straightforward recursive versions of the parser, the canonical ordering,
// the tree comparison and the reduction, written exactly as their rules read.
// The program uses faster equivalents; the tests compare the two on many
// random formulas, so these must never be "improved".
#pragma once

#include "node.h"

#include <cstdio>
#include <string>

namespace quorvex::literal {

/// Returns the tree of the text, or null after printing a diagnostic.
Node *parse(const char *string);
/// The formula text, built by recursion.
std::string get_formula(const Node *root);
/// Sorts every sub-chain bottom-up with exchange sorts.
void sort_tree(Node *root);
/// Compares two trees through exact texts: numbers by their bits, a right
/// operand of - / ^ E with its parent's code bracketed, NaN never equal.
int cmp_trees(const Node *a, const Node *b);
/// Reduces with a full sort at every level and like terms gathered over the
/// whole chain at every chain node.
void reduce(Node *root);
/// Substitutes the variables letter by letter, walking the whole tree for
/// each letter; answers are reduced with the reduction above.
bool replace_variables(Node **root, std::FILE *in);

} // namespace quorvex::literal
