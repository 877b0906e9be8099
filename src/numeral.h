// The text of a number that quorvex's own number reader reads back as
// exactly that number, for any long double.
#pragma once

#include "node.h"

#include <string>

namespace quorvex {

/// A number's text and the value it stands for.
struct Numeral {
  std::string text;
  /// What quorvex reads the text as, bit for bit: the number itself, or,
  /// for a value that no text reaches, the nearby value it was moved to.
  /// The numeral of this value is the same text.
  long double value;
  /// The text is a quotient or a product of literals (1/0, 0/0, a value
  /// beyond the range of one literal) and binds as one; otherwise it is a
  /// single literal, with a minus sign in front if it is negative.
  bool compound;
};

/// Returns the numeral of `v`, NaN and the infinities included: the
/// fewest significant digits, at most 21, among the texts tried for each
/// count (the digits nearest to `v` and their neighbours, plain or with an
/// E exponent), preferring the shorter text and, at equal length, the
/// plain one. Constant time and memory, whatever the exponent.
Numeral numeral(long double v);

/// The same, but the numeral stays where it is kept, until the next call.
/// `v` is taken by reference, so that its bits are read where it is kept:
/// as a record holds it, at the alignment of a pointer.
const Numeral &numeral_in_place(const AlignedValue &v);

} // namespace quorvex
