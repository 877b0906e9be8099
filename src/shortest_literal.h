// The shortest literal that quorvex's number reader reads back as a value
// within the range of one literal, found with the reader's own arithmetic.
#pragma once

#include "literal.h"

namespace quorvex {

namespace literal {

/// Writes into `out` the shortest text found for the positive value v
/// (whose bits are `b`) among the digits nearest to it, their neighbours
/// and digits built one by one, and returns whether it reads back as v;
/// when none does, `out` is the closest text found below v.
bool literal_text(long double v, Bits b, Text &out);

/// Writes into `out` the shortest text of the digits nearest to v and of
/// their neighbours, up to 17 significant digits, that reads back as v,
/// and returns whether there is one: for values near the ends of double's
/// range, whose other texts are products.
bool nearest_literal(long double v, Bits b, Text &out);

} // namespace literal

} // namespace quorvex
