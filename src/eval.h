// Numeric evaluation in extended precision.
#pragma once

#include "node.h"

#include <cstdint>

namespace quorvex {

/// Returns the value of the tree in extended precision; variables count 0.
long double calculate_parse_tree(const Node *root);

} // namespace quorvex
