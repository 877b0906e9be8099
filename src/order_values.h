// The sort of a chain's number values and letters, which move between the
// records that stay in slot order.
#pragma once

#include "node.h"

namespace quorvex {

/// Sorts the letters of a chain's variables. As the exchange sort does, a
/// long chain's variable records stay in slot order and their letters move:
/// one count per letter, then the letters written back in order, which
/// reads and writes each record once, in order, instead of comparing
/// records scattered in memory.
void sort_letters(Node **first, Node **last);

/// Sorts values that hold no NaN. A long chain of numbers often holds only a
/// few distinct values, which are then counted instead of compared.
void sort_values(long double *first, long double *last);

} // namespace quorvex
