// Algebraic reduction of a tree in place.
#pragma once

#include "node.h"

#include <string>

namespace quorvex {

/// Simplifies the tree in place; `root` stays the root record. Null is fine.
void reduce(Node *root);
/// The same, telling in `letters` the letters of the tree left, in order of
/// first occurrence, when that order comes at no cost: when reduction
/// changed nothing but the order of chains' operands (or the tree is a
/// leaf, or folds to a number). Returns false, with `letters` empty, when
/// it cannot tell them.
bool reduce(Node *root, std::string &letters);

} // namespace quorvex
