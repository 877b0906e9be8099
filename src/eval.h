// Numeric evaluation in extended precision.
#pragma once

#include "node.h"

#include <cstdint>

namespace quorvex {

/// Returns the value of the tree in extended precision; variables count 0.
long double calculate_parse_tree(const Node *root);

/// Returns the value that calculate_parse_tree gives, by the depth-safe walk
/// alone: the general path, which calculate_parse_tree takes for the parts
/// of a tree too deep for its recursion.
long double calculate_by_walk(const Node *root);

/// Returns the value that calculate_parse_tree gives for `root` and releases
/// the children of `root` as delete_tree on each in turn would; `root`
/// itself is kept, its child places left dangling for the caller to
/// overwrite.
long double calculate_and_delete_children(Node *root);

} // namespace quorvex
