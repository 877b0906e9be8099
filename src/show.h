// The simplified formula as text that reads back: the tree written in the
// formula grammar with the fewest parentheses and the shortest numbers.
#pragma once

#include "node.h"

#include <string>

namespace quorvex {

/// Returns the tree written in the formula grammar, so that parsing the text
/// gives a tree of the same value for every choice of the letters, within
/// the rounding of its numbers. It holds only the parentheses the grammar
/// needs and writes every product with '*'. The tree must not be null.
std::string show_formula(const Node *root);

/// Returns the text of a number as show_formula writes it: the fewest
/// significant digits, at most 21, that read back to the same long double;
/// integers without a point, an E exponent instead of a long run of zeros,
/// and a short formula for a value no literal gives (1/0, -1/0, 0/0, or a
/// product of powers of ten beyond the range of one literal).
std::string show_number(long double v);

} // namespace quorvex
