// The simplified formula as text that reads back: the tree written in the
// formula grammar with the fewest parentheses and the shortest numbers.
#pragma once

#include "node.h"

#include <string>

namespace quorvex {

/// Returns the tree written in the formula grammar, so that parsing the text
/// gives a tree of the same value for every choice of the letters: it holds
/// only the parentheses the grammar needs, writes every product with '*'
/// except a product by -1 in front, which is a minus sign, and numbers as
/// show_number does. The tree must not be null.
std::string show_formula(const Node *root);

/// Returns the text of a number as show_formula writes it: its numeral
/// (numeral.h), which quorvex reads back as exactly the value, or as the
/// nearby value it was moved to when no text reaches it.
std::string show_number(long double v);

/// Returns the text that -s prints for a reduced tree (null is not
/// allowed): the text of its normal form (normal.h), which reads back, by
/// parse, reduce and the normal form, to the very tree it was written
/// from, so that -s on it prints it again.
std::string normal_text(const Node *reduced);
/// The same for a tree that is not needed afterwards: brings `reduced`
/// itself to its normal form, which spares copying it.
std::string normal_text_of(Node *reduced);

} // namespace quorvex
