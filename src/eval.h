// Numeric evaluation in extended precision.
#pragma once

#include "node.h"

#include <cstdint>

namespace quorvex {

/// Returns the value of the tree in extended precision; variables count 0.
long double calculate_parse_tree(const Node *root);

/// l ^ r, computed in double precision and widened.
long double double_pow(long double l, long double r);
/// l * 10^r, the power taken in double precision.
long double scale10(long double l, long double r);
/// The value of the operator `op` on two values; 0 for an unknown code.
long double apply_operator(std::int32_t op, long double l, long double r);

} // namespace quorvex
