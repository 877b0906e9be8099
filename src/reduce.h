// Algebraic reduction of a tree in place.
#pragma once

#include "node.h"

#include <string>

namespace quorvex {

/// Simplifies the tree in place; `root` stays the root record. Null is fine.
void reduce(Node *root);
/// What reduction tells of the tree it leaves where it knows it at no cost.
struct Reduced {
  /// Whether reduction changed nothing but the order of chains' operands
  /// (or the tree is a leaf, or folded to a number): the tree is then as
  /// sort_tree leaves it, and the two below are told.
  bool as_sorted = false;
  /// The letters of the tree in order of first occurrence.
  std::string letters;
  /// Whether some sum or product has a variable among its operands.
  bool chain_letters = false;
};
/// The same as reduce(root), telling in `told` what it knows.
void reduce(Node *root, Reduced &told);

} // namespace quorvex
