// The recursive-descent parser: formula text in, expression tree out.
#pragma once

#include "node.h"

#include <string>

namespace quorvex {

/// Returns the tree of the whole text, owned by the caller, or null after
/// printing a diagnostic on standard output. A null `string` reads as the
/// empty text: "unexpected end of string", and null.
Node *parse(const char *string);
/// The same for a text that may hold NUL bytes, which no formula may hold:
/// a NUL is reported with its position and the text is rejected.
Node *parse(const std::string &text);

} // namespace quorvex
