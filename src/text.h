// Formula text: the canonical string of a sub-tree, which is also what makes
// two sub-trees equal.
#pragma once

#include "node.h"

#include <optional>
#include <string>

namespace quorvex {

/// Returns the formula text of the tree, or nothing for a null tree.
std::optional<std::string> get_formula(const Node *root);
/// Whether the formula text brackets `n`, a child of `parent` (null for the
/// root): an operator operand of an operator with another code.
bool text_brackets(const Node *n, const Node *parent);
/// Caches the formula text of every operator and conditional node of the
/// tree, where formula_of (node.h) gives it.
void update(Node *root);

/// 1 when both are numbers with equal values or variables with one letter.
int cmp_nodes(const Node *a, const Node *b);
/// 1 when the two trees are the same expression: their formula texts match,
/// a right operand with its parent's code counts as bracketed where that
/// operator is not associative, numbers match only bit for bit, and a NaN
/// matches nothing.
int cmp_trees(const Node *a, const Node *b);
/// The same, by comparing the two trees' tokens one by one: what cmp_trees
/// falls back on where the shapes of the trees do not settle it.
int cmp_tokens(const Node *a, const Node *b);

} // namespace quorvex
