// The parser: one operator-precedence loop on an explicit stack, driven by
// the levels of the operator table, that turns formula text into a tree.
//
// The grammar, which the loop in grammar.cpp parses and the reference
// parser spells out one function per rule. Braces mean zero or more
// repetitions, square brackets an optional part; `digit` is '0' to '9',
// `letter` 'a' to 'z' and 'A' to 'Z'; spaces after the first character are
// skipped.
//
//   T   -> S { '?' S ':' S }             conditionals, grouped to the left
//   S   -> P { ('+' | '-') P }           LEVEL_SUM
//   P   -> O { Var } { ('*' | '/') O }   LEVEL_PRODUCT, implicit products
//                                        only after the first factor
//   O   -> K { '^' K }                   LEVEL_POWER
//   K   -> '-' K | '(' T ')' | Num | Var
//   Num -> N [ 'E' [ '-' ] Z ]
//   N   -> Z [ ('.' | ',') { digit } ]
//   Z   -> digit { digit }
//   Var -> B [ Z ]
//   B   -> letter
//
// S, P and O are one production for each binary level of the operator
// table (ops.h), from the loosest to the tightest, each over the operators
// of its level: a row of a level joins its production, and a new level
// would be one more between them. Every level groups to the left.
// Unary minus (multiplication by -1 on the left) binds tighter than any
// binary operator: -2^2 is (-2)^2.
#pragma once

#include "node.h"

#include <string>
#include <string_view>

namespace quorvex {

/// Returns the tree of the whole text, owned by the caller, or null after
/// printing a diagnostic on standard output: where the text stopped
/// parsing, printed when parsing reaches that point, for a text of any
/// depth. A null `string` reads as the empty text: "unexpected end of
/// string", and null.
Node *parse(const char *string);
/// The same for a text that may hold NUL bytes, which no formula may hold:
/// a NUL is reported with its position and the text is rejected. The byte
/// after the text must be a NUL, as it is after a std::string's text, an
/// argument or a line of LineReader (io.h).
Node *parse(std::string_view text);
/// The same, telling in `letters` whether the tree holds a variable,
/// which the parser sees without a walk of its own.
Node *parse(std::string_view text, bool &letters);

} // namespace quorvex
