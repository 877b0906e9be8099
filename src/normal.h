// The normal form of a reduced tree: the tree that -s writes, which its own
// text reads back to.
#pragma once

#include "node.h"

namespace quorvex {

/// Brings a reduced tree to its normal form in place, bottom-up, in one
/// walk; `root` stays the root record. Null is fine. Every number becomes
/// the value that its text reads back as, and reading the text of the
/// result back, reducing it and bringing it to the normal form again gives
/// the same tree, node for node (normal.cpp says why).
void normal_form(Node *root);

} // namespace quorvex
