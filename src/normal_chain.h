// Sum and product chains settled into normal form, and the helpers that
// the rest of the normal form shares with them.
#pragma once

#include "node.h"
#include "numeral.h"

#include <cstdint>

namespace quorvex {

/// Gives a number the value that its text reads back as.
inline void to_numeral(Node *n) {
  n->data.value = numeral_in_place(n->data.value).value;
}

/// Whether two operands are the same tree, as reduction judges it: of equal
/// size and equal text. The sizes are counted in steps, so that the cost is
/// that of the smaller operand.
bool same_trees(const Node *a, const Node *b);

/// Settles the chain of `op` whose head is `head`, every operand of it in
/// normal form already. A chain that is in normal form is left as it is.
void settle_chain(Node *head, std::int32_t op);

} // namespace quorvex
