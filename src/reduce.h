// Algebraic reduction of a tree in place.
#pragma once

#include "node.h"

namespace quorvex {

/// Simplifies the tree in place; `root` stays the root record. Null is fine.
void reduce(Node *root);

} // namespace quorvex
