// Numeric evaluation in extended precision.
#pragma once

#include "letter_values.h"
#include "node.h"

#include <cstdint>

namespace quorvex {

/// Returns the value of the tree (not null) in extended precision;
/// variables count 0. Any depth of tree is evaluated.
long double calculate_parse_tree(const Node *root);

/// Returns the value that calculate_parse_tree gives for `root` and releases
/// the children of `root` as delete_tree on each in turn would; `root`
/// itself is kept, its child places left dangling for the caller to
/// overwrite.
long double calculate_and_delete_children(Node *root);

/// Returns the value that reduce folds a tree without variables to: the
/// value of the tree with its sums and products in canonical order
/// (sort_tree), as calculate_parse_tree gives it. Releases the whole tree;
/// sorting it first and then evaluating would walk it twice.
long double calculate_sorted_and_delete(Node *root);

/// Returns the value that calculate_sorted_and_delete gives for `root` once
/// every variable is replaced by a number of the value `values` holds for
/// its letter, and releases the tree; sparing the walk that would replace
/// them first. Every letter of the tree must have its value.
long double calculate_sorted_and_delete(Node *root, const LetterValues &values);

/// The same for a tree whose sums and products are in canonical order
/// already, and stay so once the variables stand for numbers (no variable
/// is among their operands): no chain is sorted.
long double calculate_and_delete(Node *root, const LetterValues &values);

} // namespace quorvex
